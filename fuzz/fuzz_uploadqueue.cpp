// The upload queues, the recordings' "upload.bat" and the pages' "pageupload.bat", as a cut-off
// write, another version or a damaged disk may leave them: read without harm, what reads comes
// back the same after a write, and what is set aside stays within its bound.
#include "FuzzSupport.h"
#include "PageUploadQueue.h"
#include "PageUploadRecord.h"
#include "RecordQueueFile.h"
#include "UploadRecordThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cstdlib>

namespace {
bool writeInput(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return true;
}

// What a damaged queue set aside beside it: never more than the bound, nor than the input.
void checkAndRemoveAsides(const QString &path, size_t size)
{
    const QDir dir = QFileInfo(path).absoluteDir();
    for (const QString &name : dir.entryList({QFileInfo(path).fileName() + ".bad-*"}, QDir::Files)) {
        const qint64 bytes = QFileInfo(dir.filePath(name)).size();
        if (bytes > RecordQueueFile::kMaxAsideBytes || bytes > qint64(size))
            abort();
        QFile::remove(dir.filePath(name));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = UploadRecordThread::queueFilePath();
    if (!writeInput(path, data, size))
        return 0;
    const QList<UploadRecordInfo> records = loadUploadRecords();
    if (!records.isEmpty()) {
        saveUploadRecords(records);
        if (loadUploadRecords() != records)
            abort();
    }
    checkAndRemoveAsides(path, size);

    const QString pagePath = PageUploadQueue::filePath();
    if (!writeInput(pagePath, data, size))
        return 0;
    const QList<PageUploadRecord> pages = PageUploadQueue::load();
    static QMutex mutex;
    const RecordQueueFile pageFile(pagePath, QStringLiteral("page upload queue"), &PageUploadRecord::measure, &mutex);
    const QList<QByteArray> bytes = pageFile.load();
    if (bytes.size() != pages.size())
        abort();
    if (!bytes.isEmpty()) {
        pageFile.save(bytes);
        if (pageFile.load() != bytes)
            abort();
    }
    checkAndRemoveAsides(pagePath, size);
    return 0;
}
