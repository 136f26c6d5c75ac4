// The recording upload queue "upload.bat" as a cut-off write, another version or a damaged
// disk may leave it: read without harm, what reads comes back the same after a write, and what
// is set aside stays within its bound.
#include "FuzzSupport.h"
#include "RecordQueueFile.h"
#include "UploadRecordThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = UploadRecordThread::queueFilePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const QList<UploadRecordInfo> records = loadUploadRecords();
    if (!records.isEmpty()) {
        saveUploadRecords(records);
        if (loadUploadRecords() != records)
            abort();
    }
    // A damaged record is set aside: keep the folder from filling up.
    for (const QString &name : QDir(QFileInfo(path).absolutePath()).entryList({"upload.bat.bad-*"}, QDir::Files)) {
        const QString aside = QFileInfo(path).absoluteDir().filePath(name);
        if (QFileInfo(aside).size() > RecordQueueFile::kMaxAsideBytes || QFileInfo(aside).size() > qint64(size))
            abort();
        QFile::remove(aside);
    }
    return 0;
}
