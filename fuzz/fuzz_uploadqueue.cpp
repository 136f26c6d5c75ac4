// The recording upload queue "upload.bat" as a cut-off write, another version or a damaged
// disk may leave it: read without harm, and what reads comes back the same after a write.
#include "FuzzSupport.h"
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
    // A damaged queue is moved aside: keep the folder from filling up.
    for (const QString &name : QDir(QFileInfo(path).absolutePath()).entryList({"upload.bat.bad-*"}, QDir::Files))
        QFile::remove(QFileInfo(path).absoluteDir().filePath(name));
    return 0;
}
