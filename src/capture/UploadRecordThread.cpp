#include "UploadRecordThread.h"

#include "ApiOssCppServer.h"
#include "AppFolder.h"
#include "AtomicFile.h"
#include "FileTrust.h"
#include "Logger.h"
#include "SharedMutexes.h"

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

enum class QueueState { Read, Missing, Unopenable, Damaged };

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

// A queue file's records: none when it is missing, cannot be opened or cannot be read. Only a
// regular file is opened (a FIFO in its place would wait for a writer while the lock is held).
QList<UploadRecordInfo> readQueue(const QString &path, QueueState *state)
{
    QFile file(path);
    if (!file.exists() && !QFileInfo(path).isSymLink()) {
        *state = QueueState::Missing;
        return {};
    }
    if (!FileTrust::openRegularFile(file)) {
        *state = QueueState::Unopenable;
        return {};
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_5_13);
    quint32 count = 0;
    in >> count;
    QList<UploadRecordInfo> records;
    // No room is set aside for the count: it may promise more than the file holds.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        UploadRecordInfo info;
        info.read(in);
        if (in.status() == QDataStream::Ok)
            records.append(info);
    }
    if (in.status() != QDataStream::Ok) {
        *state = QueueState::Damaged;
        return {};
    }
    *state = QueueState::Read;
    return records;
}

// Moves a damaged queue file aside so that the next write does not destroy what it held.
bool setDamagedQueueAside(const QString &path)
{
    QString aside =
        path + QStringLiteral(".bad-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".bad-%1-%2")
                           .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")))
                           .arg(n);
    if (QFile::rename(path, aside)) {
        Logger::s_add(QStringLiteral("upload queue unreadable, moved aside to %1").arg(QFileInfo(aside).fileName()));
        return true;
    }
    Logger::s_add(QStringLiteral("upload queue unreadable and could not be moved aside"));
    return false;
}

// The records; false when the file is there but could not be read (nor a damaged one moved
// aside): a write now would destroy what it holds.
bool loadLocked(const QString &path, QList<UploadRecordInfo> *records)
{
    QueueState state = QueueState::Read;
    *records = readQueue(path, &state);
    switch (state) {
    case QueueState::Read:
    case QueueState::Missing:
        return true;
    case QueueState::Unopenable:
        Logger::s_add(QStringLiteral("upload queue cannot be opened, left as it is"));
        return false;
    case QueueState::Damaged:
        return setDamagedQueueAside(path);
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

// False, with the reason for the log, when the record must not be acted on.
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
    files->image.clear();
    if (info.imagePath.isEmpty())
        return true;
    switch (placeOf(info.imagePath, &files->image)) {
    case Place::Plain:
        break;
    case Place::Missing:
        files->image.clear();
        Logger::s_add(QStringLiteral("upload record without its thumbnail: %1").arg(fileNameOf(info.imagePath)));
        break;
    case Place::Refused:
        *why = QStringLiteral("thumbnail is no file of the recordings folder: %1").arg(shortName(info.imagePath));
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
