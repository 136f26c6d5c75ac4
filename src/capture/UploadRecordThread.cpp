#include "UploadRecordThread.h"

#include "ApiOssCppServer.h"
#include "AppFolder.h"
#include "AtomicFile.h"
#include "FileTrust.h"
#include "GetVideoInfoThread.h"
#include "Logger.h"
#include "SharedMutexes.h"
#include "UploadSource.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {
const char *const kBucket = "braskosave";
const int kMaxPauseFactor = 10;
// Failed attempts in a row after which a record is passed over, and set aside once a record
// behind it goes up.
const int kFailuresBeforeAside = 5;
// What a log line keeps of a name taken from the queue file.
const int kMaxNameInLog = 300;

UploadRecordThread *s_processThread = nullptr;
QMutex s_processLock;

enum class QueueState {
    Read,
    Missing,
    Unopenable,
    Damaged, // a record could not be read: the ones before it are intact
    Short,   // the file ends after fewer records than it counts, all of them intact
};

QString asideFilePath()
{
    return UploadRecordThread::queueFilePath() + QStringLiteral(".aside");
}

// A name from the queue file as a log line keeps it.
QString shortName(const QString &name)
{
    return name.size() <= kMaxNameInLog ? name : name.left(kMaxNameInLog) + QStringLiteral("...");
}

QString fileNameOf(const QString &path)
{
    return shortName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

// What a queue file held.
struct QueueRead
{
    QueueState state = QueueState::Read;
    QList<UploadRecordInfo> records; // the intact records, up to any damage
    quint32 count = 0;               // the records the file counts
    QByteArray damaged;              // Damaged: the file from the first unreadable record on
    bool countDamaged = false;       // Damaged: not even the count could be read
};

// A queue file's records. Only a regular file is opened (a FIFO in its place would wait for a
// writer while the lock is held).
QueueRead readQueue(const QString &path)
{
    QueueRead result;
    QFile file(path);
    if (!file.exists() && !QFileInfo(path).isSymLink()) {
        result.state = QueueState::Missing;
        return result;
    }
    if (!FileTrust::openRegularFile(file)) {
        result.state = QueueState::Unopenable;
        return result;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_5_13);
    in >> result.count;
    if (in.status() != QDataStream::Ok) {
        result.state = QueueState::Damaged;
        result.countDamaged = true;
        return result;
    }
    // No room is set aside for the count: it may promise more than the file holds.
    for (quint32 i = 0; i < result.count; ++i) {
        const qint64 start = file.pos();
        UploadRecordInfo info;
        info.read(in);
        if (in.status() == QDataStream::Ok) {
            result.records.append(info);
            continue;
        }
        const bool atEnd = start == file.size();
        result.state = atEnd ? QueueState::Short : QueueState::Damaged;
        if (!atEnd && file.seek(start))
            result.damaged = file.readAll();
        return result;
    }
    return result;
}

// A name beside the queue for a damaged part of it, not taken yet.
QString freeAsideName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString aside = path + QStringLiteral(".bad-") + stamp;
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".bad-%1-%2").arg(stamp).arg(n);
    return aside;
}

// Moves a queue file that holds no readable record aside, so that the next write does not
// destroy what it held.
bool setDamagedQueueAside(const QString &path)
{
    const QString aside = freeAsideName(path);
    if (QFile::rename(path, aside)) {
        Logger::s_add(QStringLiteral("upload queue unreadable, moved aside to %1").arg(QFileInfo(aside).fileName()));
        return true;
    }
    Logger::s_add(QStringLiteral("upload queue unreadable and could not be moved aside"));
    return false;
}

bool saveLocked(const QString &path, const QList<UploadRecordInfo> &records);

// Keeps the intact records of a damaged queue queued and moves only the damaged part aside
// (the bytes from the first unreadable record on); false, with the file left as it was, when
// either could not be written.
bool setDamagedRecordsAside(const QString &path, const QueueRead &read)
{
    const QString aside = freeAsideName(path);
    QString error;
    if (!AtomicFile::write(aside, read.damaged, &error)) {
        Logger::s_add(QStringLiteral("upload queue damaged and its damaged part not kept: %1").arg(error));
        return false;
    }
    if (!saveLocked(path, read.records)) {
        QFile::remove(aside); // the queue still holds it
        return false;
    }
    Logger::s_add(QStringLiteral("upload queue damaged after record %1 of %2: the damaged part moved aside to %3, "
                                 "the records before it kept")
                      .arg(read.records.size())
                      .arg(read.count)
                      .arg(QFileInfo(aside).fileName()));
    return true;
}

// The records; false when the file is there but could not be read (nor a damaged part moved
// aside): a write now would destroy what it holds.
bool loadLocked(const QString &path, QList<UploadRecordInfo> *records)
{
    QueueRead read = readQueue(path);
    *records = read.records;
    switch (read.state) {
    case QueueState::Read:
    case QueueState::Missing:
        return true;
    case QueueState::Unopenable:
        Logger::s_add(QStringLiteral("upload queue cannot be opened, left as it is"));
        return false;
    case QueueState::Short:
        Logger::s_add(QStringLiteral("upload queue holds %1 of the %2 records it counts, the %1 kept")
                          .arg(read.records.size())
                          .arg(read.count));
        return saveLocked(path, read.records);
    case QueueState::Damaged:
        if (read.records.isEmpty())
            return setDamagedQueueAside(path);
        return setDamagedRecordsAside(path, read);
    }
    return false;
}

bool saveLocked(const QString &path, const QList<UploadRecordInfo> &records)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_5_13);
    out << qint32(records.size());
    for (const UploadRecordInfo &info : records)
        info.write(out);
    QString error;
    if (AtomicFile::write(path, data, &error))
        return true;
    Logger::s_add(QStringLiteral("upload queue not written: %1").arg(error));
    return false;
}

bool removeQueueFileLocked()
{
    QFile file(UploadRecordThread::queueFilePath());
    if (!file.exists() || file.remove())
        return true;
    Logger::s_add(QStringLiteral("upload queue not removed: %1").arg(file.errorString()));
    return false;
}

bool removeLocked(const UploadRecordInfo &info)
{
    QList<UploadRecordInfo> records;
    if (!loadLocked(UploadRecordThread::queueFilePath(), &records))
        return false;
    const int index = indexOfUploadRecord(records, info);
    if (index < 0)
        return true;
    records.removeAt(index);
    if (records.isEmpty())
        return removeQueueFileLocked();
    return saveLocked(UploadRecordThread::queueFilePath(), records);
}

// Moves a record from the queue to the side file "upload.bat.aside" (same format); false when
// it is still queued.
bool setRecordAside(const UploadRecordInfo &info, int failures)
{
    QMutexLocker locker(&uploadQueueMutex);
    const QString aside = asideFilePath();
    QList<UploadRecordInfo> kept;
    bool done = loadLocked(aside, &kept);
    if (done && indexOfUploadRecord(kept, info) < 0) {
        kept.append(info);
        done = saveLocked(aside, kept);
    }
    done = done && removeLocked(info);
    if (done)
        Logger::s_add(QStringLiteral("upload record set aside after %1 failed attempts, kept in %2: %3")
                          .arg(failures)
                          .arg(QFileInfo(aside).fileName(), fileNameOf(info.videoPath)));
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
    QMutexLocker locker(&uploadQueueMutex);
    QList<UploadRecordInfo> records;
    const bool ok = loadLocked(UploadRecordThread::queueFilePath(), &records);
    if (readable)
        *readable = ok;
    return records;
}

bool saveUploadRecords(const QList<UploadRecordInfo> &records)
{
    QMutexLocker locker(&uploadQueueMutex);
    return saveLocked(UploadRecordThread::queueFilePath(), records);
}

bool appendUploadRecord(const UploadRecordInfo &info)
{
    QMutexLocker locker(&uploadQueueMutex);
    QList<UploadRecordInfo> records;
    const QString path = UploadRecordThread::queueFilePath();
    bool queued = loadLocked(path, &records);
    if (queued) {
        records.append(info);
        queued = saveLocked(path, records);
    }
    if (!queued)
        Logger::s_add(QStringLiteral("recording not queued for upload: %1").arg(QFileInfo(info.videoPath).fileName()));
    return queued;
}

bool removeUploadRecord(const UploadRecordInfo &info)
{
    QMutexLocker locker(&uploadQueueMutex);
    return removeLocked(info);
}

int indexOfUploadRecord(const QList<UploadRecordInfo> &records, const UploadRecordInfo &info)
{
    return records.indexOf(info);
}

UploadRecordThread::UploadRecordThread(QObject *parent)
    : QThread(parent)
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

void UploadRecordThread::startUpload()
{
    QMutexLocker locker(&m_runLock);
    m_stop.store(false);
    if (isRunning() && !m_ending) {
        // The running loop loads the queue again before it ends.
        m_again.store(true);
        return;
    }
    locker.unlock();
    // A run that already decided to end is only returning.
    wait();
    locker.relock();
    m_ending = false;
    start(QThread::InheritPriority);
}

void UploadRecordThread::stop()
{
    QMutexLocker locker(&m_runLock);
    m_stop.store(true);
    m_wake.wakeAll();
}

void UploadRecordThread::pause(int ms)
{
    QMutexLocker locker(&m_runLock);
    if (!m_stop.load())
        m_wake.wait(&m_runLock, ms);
}

void UploadRecordThread::pauseAfterFailure(int failures)
{
    const int base = std::max(1, m_retryPauseMs.load());
    pause(std::min(base * (1 << std::min(failures - 1, 4)), base * kMaxPauseFactor));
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

void UploadRecordThread::run()
{
    {
        QMutexLocker locker(&m_runLock);
        m_ending = false;
    }
    int failures = 0;
    // What this run knows of the records it tried.
    struct Attempt
    {
        UploadRecordInfo info;
        int failures = 0;     // failed attempts in a row
        bool imageUp = false; // the thumbnail went up: it is not sent again
        bool sent = false;    // both went up, but the record could not yet leave the queue (a full disk)
        QString image;        // the thumbnail to remove once it left (empty: none)
    };
    QList<Attempt> attempts;
    auto attemptOf = [&attempts](const UploadRecordInfo &info) -> Attempt & {
        for (Attempt &a : attempts) {
            if (a.info == info)
                return a;
        }
        Attempt fresh;
        fresh.info = info;
        attempts.append(fresh);
        return attempts.last();
    };
    auto forget = [&attempts](const UploadRecordInfo &info) {
        attempts.erase(
            std::remove_if(attempts.begin(), attempts.end(), [&info](const Attempt &a) { return a.info == info; }),
            attempts.end());
    };
    while (!m_stop.load()) {
        bool readable = false;
        const QList<UploadRecordInfo> records = loadUploadRecords(&readable);
        Logger::s_add(QStringLiteral("________upload video file size________: %1").arg(records.size()));
        if (!readable) {
            // Left as it is; read again after the pause.
            pauseAfterFailure(++failures);
            continue;
        }
        if (records.isEmpty()) {
            queueFoundEmpty();
            QMutexLocker locker(&m_runLock);
            if (m_again.exchange(false))
                continue;
            m_ending = true;
            return;
        }
        // The first record is tried; one that failed too often is passed over for the next, and
        // set aside once a record behind it goes up (so the storage takes others: the fault is its
        // own). While nothing goes up at all (no network) nothing is set aside.
        bool progressed = false;
        QList<UploadRecordInfo> passedOver;
        for (int i = 0; i < records.size() && !m_stop.load(); ++i) {
            const UploadRecordInfo &info = records.at(i);
            if (attemptOf(info).sent) {
                const QString image = attemptOf(info).image;
                progressed = finishUpload(info, image);
                if (progressed)
                    forget(info);
                break;
            }
            RecordFiles files;
            QString why;
            if (!recordFiles(info, &files, &why)) {
                // It can never be uploaded, or must not be: it would block the records behind it.
                Logger::s_add(QStringLiteral("upload record dropped, %1").arg(why));
                progressed = removeUploadRecord(info);
                forget(info);
                break;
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
                progressed = finishUpload(info, files.image);
                if (progressed) {
                    forget(info);
                } else {
                    Attempt &left = attemptOf(info);
                    left.sent = true;
                    left.image = files.image;
                }
                break;
            }
            ++attempt.failures;
            Logger::s_add(
                QStringLiteral("upload failed (attempt %1): %2").arg(attempt.failures).arg(fileNameOf(info.videoPath)));
            if (attempt.failures < kFailuresBeforeAside)
                break;
            passedOver << info;
        }
        if (progressed)
            failures = 0;
        else
            pauseAfterFailure(++failures);
    }
    QMutexLocker locker(&m_runLock);
    m_ending = true;
}
