#include "UploadRecordThread.h"

#include "ApiOssCppServer.h"
#include "AppFolder.h"
#include "GetVideoInfoThread.h"
#include "Logger.h"
#include "RecordQueueFile.h"
#include "SharedMutexes.h"
#include "UploadSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {
const char *const kBucket = "braskosave";
// Failed attempts in a row after which a record is passed over, and set aside once a record
// behind it goes up.
const int kFailuresBeforeAside = 5;
// What a log line keeps of a name taken from the queue file.
const int kMaxNameInLog = 300;

UploadRecordThread *s_processThread = nullptr;
QMutex s_processLock;

// A name from the queue file as a log line keeps it.
QString shortName(const QString &name)
{
    return name.size() <= kMaxNameInLog ? name : name.left(kMaxNameInLog) + QStringLiteral("...");
}

QString fileNameOf(const QString &path)
{
    return shortName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

RecordQueueFile queueFile()
{
    return RecordQueueFile(UploadRecordThread::queueFilePath(), QStringLiteral("upload queue"),
                           &UploadRecordInfo::measure, &uploadQueueMutex);
}

// The side file "upload.bat.aside" of records set aside, in the queue's format.
RecordQueueFile asideFile()
{
    return RecordQueueFile(UploadRecordThread::queueFilePath() + QStringLiteral(".aside"),
                           QStringLiteral("upload queue's side file"), &UploadRecordInfo::measure, &uploadQueueMutex);
}

QList<UploadRecordInfo> recordsOf(const QList<QByteArray> &records)
{
    QList<UploadRecordInfo> out;
    for (const QByteArray &r : records)
        out.append(UploadRecordInfo::fromBytes(r));
    return out;
}

QList<QByteArray> bytesOf(const QList<UploadRecordInfo> &records)
{
    QList<QByteArray> out;
    for (const UploadRecordInfo &r : records)
        out.append(r.toBytes());
    return out;
}

// Removes the first record equal to info; true when none is left queued.
bool removeLocked(const RecordQueueFile &queue, const UploadRecordInfo &info)
{
    return queue.updateLocked([&info](QList<QByteArray> &records) {
        const int index = indexOfUploadRecord(recordsOf(records), info);
        if (index < 0)
            return false;
        records.removeAt(index);
        return true;
    });
}

// Moves a record from the queue to the side file "upload.bat.aside" (same format); false when
// it is still queued.
bool setRecordAside(const UploadRecordInfo &info, int failures)
{
    const RecordQueueFile queue = queueFile();
    const RecordQueueFile aside = asideFile();
    QMutexLocker locker(queue.mutex());
    bool done = aside.updateLocked([&info](QList<QByteArray> &kept) {
        if (indexOfUploadRecord(recordsOf(kept), info) >= 0)
            return false;
        kept.append(info.toBytes());
        return true;
    });
    done = done && removeLocked(queue, info);
    if (done)
        Logger::s_add(QStringLiteral("upload record set aside after %1 failed attempts, kept in %2: %3")
                          .arg(failures)
                          .arg(QFileInfo(aside.path()).fileName(), fileNameOf(info.videoPath)));
    else
        Logger::s_add(QStringLiteral("upload record could not be set aside: %1").arg(fileNameOf(info.videoPath)));
    return done;
}

// Where a file a record names lies.
enum class Place {
    Plain,   // a regular file in a day's "RecordVideo" folder of the recordings folder, no link on the way
    Missing, // named there, but not there
    Refused, // anything else
};

// *canonical is the path to act on when Plain.
Place placeOf(const QString &path, QString *canonical)
{
    const QString named = AppFolder::appDir().absolutePath() + QStringLiteral("/BraskoSaves");
    const QString root = QFileInfo(named).canonicalFilePath();
    if (root.isEmpty() || !path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path)
        return Place::Refused;
    QString rest;
    for (const QString &prefix : {named, root}) {
        if (rest.isEmpty() && path.startsWith(prefix + QLatin1Char('/')))
            rest = path.mid(prefix.size() + 1);
    }
    const QStringList parts = rest.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts.at(0).isEmpty() || parts.at(1) != QLatin1String("RecordVideo") ||
        parts.at(2).isEmpty())
        return Place::Refused;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Place::Missing;
    // A link anywhere below the recordings folder would resolve elsewhere.
    *canonical = root + QLatin1Char('/') + rest;
    if (info.canonicalFilePath() != *canonical)
        return Place::Refused;
    const QFileInfo plain(*canonical);
    return plain.isFile() && !plain.isSymLink() ? Place::Plain : Place::Refused;
}

// The files of a record as they are sent and removed: the video, and the thumbnail (empty when
// the record has none, or it is gone).
struct RecordFiles
{
    QString video;
    QString image;
};

// False, with the reason for the log, when the record must not be acted on. A record acts only
// on its own take: its video, a ".mp4" file of a day's recording folder, and that video's
// thumbnail, the picture named after it beside it; each a file an upload may read.
bool recordFiles(const UploadRecordInfo &info, RecordFiles *files, QString *why)
{
    switch (placeOf(info.videoPath, &files->video)) {
    case Place::Plain:
        break;
    case Place::Missing:
        *why = QStringLiteral("video is gone: %1").arg(fileNameOf(info.videoPath));
        return false;
    case Place::Refused:
        *why = QStringLiteral("video is no file of the recordings folder: %1").arg(shortName(info.videoPath));
        return false;
    }
    QString refusal;
    if (!info.videoPath.endsWith(QLatin1String(".mp4"))) {
        *why = QStringLiteral("video is no recording: %1").arg(shortName(info.videoPath));
        return false;
    }
    if (!UploadSource::check(files->video, &refusal)) {
        *why = QStringLiteral("video not sent, %1: %2").arg(refusal, fileNameOf(info.videoPath));
        return false;
    }
    files->image.clear();
    if (info.imagePath.isEmpty())
        return true;
    switch (placeOf(info.imagePath, &files->image)) {
    case Place::Plain:
        break;
    case Place::Missing:
        files->image.clear();
        break;
    case Place::Refused:
        *why = QStringLiteral("thumbnail is no file of the recordings folder: %1").arg(shortName(info.imagePath));
        return false;
    }
    if (info.imagePath != GetVideoInfoThread::thumbnailPath(info.videoPath)) {
        *why = QStringLiteral("thumbnail is not the picture of its video: %1").arg(shortName(info.imagePath));
        return false;
    }
    if (files->image.isEmpty()) {
        Logger::s_add(QStringLiteral("upload record without its thumbnail: %1").arg(fileNameOf(info.imagePath)));
    } else if (!UploadSource::check(files->image, &refusal)) {
        *why = QStringLiteral("thumbnail not sent, %1: %2").arg(refusal, fileNameOf(info.imagePath));
        return false;
    }
    return true;
}

// Sends the thumbnail (unless it went up in an earlier attempt) and the video, each whatever the
// other's result.
bool sendRecord(const UploadRecordInfo &info, const RecordFiles &files, bool *imageUp)
{
    ApiOssCppServer oss;
    if (!files.image.isEmpty() && !*imageUp)
        *imageUp = oss.ResumableUploadObject(files.image, info.imageKey, QLatin1String(kBucket));
    const bool image = files.image.isEmpty() || *imageUp;
    const bool video = oss.ResumableUploadObject(files.video, info.videoKey, QLatin1String(kBucket));
    return image && video;
}
} // namespace

QList<UploadRecordInfo> loadUploadRecords(bool *readable)
{
    return recordsOf(queueFile().load(readable));
}

bool saveUploadRecords(const QList<UploadRecordInfo> &records)
{
    return queueFile().save(bytesOf(records));
}

bool appendUploadRecord(const UploadRecordInfo &info)
{
    const bool queued = queueFile().update([&info](QList<QByteArray> &records) {
        records.append(info.toBytes());
        return true;
    });
    if (!queued)
        Logger::s_add(QStringLiteral("recording not queued for upload: %1").arg(QFileInfo(info.videoPath).fileName()));
    return queued;
}

bool removeUploadRecord(const UploadRecordInfo &info)
{
    const RecordQueueFile queue = queueFile();
    QMutexLocker locker(queue.mutex());
    return removeLocked(queue, info);
}

int indexOfUploadRecord(const QList<UploadRecordInfo> &records, const UploadRecordInfo &info)
{
    return records.indexOf(info);
}

UploadRecordThread::UploadRecordThread(QObject *parent)
    : QueueThread(parent)
{
    UploadRecordInfo::registerMetaTypes();
    QMutexLocker locker(&s_processLock);
    if (!parent && !s_processThread)
        s_processThread = this;
}

UploadRecordThread::~UploadRecordThread()
{
    {
        QMutexLocker locker(&s_processLock);
        if (s_processThread == this)
            s_processThread = nullptr;
    }
    stop();
    wait();
}

UploadRecordThread *UploadRecordThread::processThread()
{
    QMutexLocker locker(&s_processLock);
    return s_processThread;
}

QString UploadRecordThread::queueFilePath()
{
    return AppFolder::appDir().absolutePath() + QStringLiteral("/upload.bat");
}

UploadRecordThread::Attempt &UploadRecordThread::attemptOf(const UploadRecordInfo &info)
{
    for (Attempt &a : m_attempts) {
        if (a.info == info)
            return a;
    }
    Attempt fresh;
    fresh.info = info;
    m_attempts.append(fresh);
    return m_attempts.last();
}

void UploadRecordThread::forget(const UploadRecordInfo &info)
{
    m_attempts.erase(
        std::remove_if(m_attempts.begin(), m_attempts.end(), [&info](const Attempt &a) { return a.info == info; }),
        m_attempts.end());
}

bool UploadRecordThread::finishUpload(const UploadRecordInfo &info, const QString &image)
{
    // Told once the record has left the queue, so that a take is never indexed twice.
    if (!removeUploadRecord(info))
        return false;
    UploadRecordInfo uploaded = info;
    if (!image.isEmpty()) {
        QFile::remove(image);
    } else {
        uploaded.imagePath.clear();
        uploaded.imageKey.clear();
        uploaded.imageName.clear();
    }
    emit uploadFileSuccessed(uploaded, true);
    return true;
}

QueueThread::Pass UploadRecordThread::runPass()
{
    bool readable = false;
    const QList<UploadRecordInfo> records = loadUploadRecords(&readable);
    Logger::s_add(QStringLiteral("________upload video file size________: %1").arg(records.size()));
    if (!readable)
        return Pass::Failed; // left as it is; read again after the pause
    if (records.isEmpty())
        return Pass::Empty;
    // The first record is tried; one that failed too often is passed over for the next, and
    // set aside once a record behind it goes up (so the storage takes others: the fault is its
    // own). While nothing goes up at all (no network) nothing is set aside.
    QList<UploadRecordInfo> passedOver;
    for (int i = 0; i < records.size() && !isStopped(); ++i) {
        const UploadRecordInfo &info = records.at(i);
        if (attemptOf(info).sent) {
            const QString image = attemptOf(info).image;
            if (!finishUpload(info, image))
                return Pass::Failed;
            forget(info);
            return Pass::Progressed;
        }
        RecordFiles files;
        QString why;
        if (!recordFiles(info, &files, &why)) {
            // It can never be uploaded, or must not be: it would block the records behind it.
            Logger::s_add(QStringLiteral("upload record dropped, %1").arg(why));
            const bool removed = removeUploadRecord(info);
            forget(info);
            return removed ? Pass::Progressed : Pass::Failed;
        }
        bool imageUp = attemptOf(info).imageUp;
        const bool sent = sendRecord(info, files, &imageUp);
        Attempt &attempt = attemptOf(info);
        attempt.imageUp = imageUp;
        if (sent) {
            for (const UploadRecordInfo &stuck : qAsConst(passedOver)) {
                if (setRecordAside(stuck, attemptOf(stuck).failures))
                    forget(stuck);
            }
            if (finishUpload(info, files.image)) {
                forget(info);
                return Pass::Progressed;
            }
            Attempt &left = attemptOf(info);
            left.sent = true;
            left.image = files.image;
            return Pass::Failed;
        }
        if (isStopped()) {
            Logger::s_add(QStringLiteral("upload of %1 stopped at the program's end, it waits in the queue for the "
                                         "next start")
                              .arg(fileNameOf(info.videoPath)));
            return Pass::Failed;
        }
        ++attempt.failures;
        Logger::s_add(
            QStringLiteral("upload failed (attempt %1): %2").arg(attempt.failures).arg(fileNameOf(info.videoPath)));
        if (attempt.failures < kFailuresBeforeAside)
            return Pass::Failed;
        passedOver << info;
    }
    return Pass::Failed;
}
