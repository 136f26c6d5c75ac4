// Test helper: appends numbered records to the upload queue of BRASKO_APP_DIR and prints
// "written <n>" after each one, until killed or done.
#include "UploadRecordThread.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    for (int i = 0; i < count; ++i) {
        UploadRecordInfo info;
        info.unionId = QStringLiteral("oUnion");
        info.videoPath = QStringLiteral("/data/RecordVideo/%1.mp4").arg(i, 14, 10, QLatin1Char('0'));
        info.imagePath = QStringLiteral("/data/RecordVideo/%1.jpg").arg(i, 14, 10, QLatin1Char('0'));
        info.fileSize = 1000 + i;
        info.time = QString::number(i);
        appendUploadRecord(info);
        std::printf("written %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
