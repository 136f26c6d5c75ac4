#include "PageUploadThread.h"

#include "ApiOssCppServer.h"
#include "BoardFolders.h"
#include "Logger.h"
#include "PageIndexEntry.h"
#include "PageUploadQueue.h"
#include "SharedMutexes.h"
#include "UploadSlot.h"
#include "UploadSource.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>

#include <memory>

namespace {
// Failed attempts in a row after which a record is passed over for the next.
const int kFailuresBeforePassingOver = 3;
// How long a wait for a slot lasts before the thread looks whether it is stopped.
const int kSlotWaitMs = 500;

PageUploadThread *s_processThread = nullptr;
QMutex s_processLock;
} // namespace

PageUploadThread::PageUploadThread(QObject *parent)
    : QueueThread(parent)
{
    PageUploadRecord::registerMetaType();
    {
        QMutexLocker locker(&s_processLock);
        if (!parent && !s_processThread)
            s_processThread = this;
    }
    // Posted on the GUI thread, where the web requests are made.
    connect(this, &PageUploadThread::recordUploaded, this, [](const PageUploadRecord &r, qlonglong fileSize) {
        PageIndexEntry(r.imageKey, r.type, fileSize,
                       QDateTime::fromString(r.createTime, QStringLiteral("yyyyMMddhhmmss")))
            .savedBy(r.unionId, r.deviceId)
            .post();
    });
}

PageUploadThread::~PageUploadThread()
{
    {
        QMutexLocker locker(&s_processLock);
        if (s_processThread == this)
            s_processThread = nullptr;
    }
    stop();
    wait();
}

PageUploadThread *PageUploadThread::processThread()
{
    QMutexLocker locker(&s_processLock);
    return s_processThread;
}

void PageUploadThread::kick()
{
    // Held while it starts, so that the thread is not deleted meanwhile.
    QMutexLocker locker(&s_processLock);
    if (s_processThread)
        s_processThread->startRun();
}

PageUploadThread::Sent PageUploadThread::uploadFromSave(const PageUploadRecord &r, bool keep,
                                                        const QStringList &copyNames, QMutex *lock)
{
    if (keep) {
        PageUploadQueue::claim(r.id);
        PageUploadQueue::put(r);
    }
    // Whatever happens below, a record still queued is the thread's from now on.
    const auto leave = qScopeGuard([&r, keep] {
        if (keep) {
            PageUploadQueue::unclaim(r.id);
            if (PageUploadQueue::contains(r.id))
                kick();
        }
    });
    const UploadSlot slot;
    if (!slot.isHeld()) {
        Logger::s_add(keep ? QStringLiteral("upload of %1 waits its turn in the queue: %2 uploads are under way")
                                 .arg(r.workName())
                                 .arg(UploadSlot::limit())
                           : QStringLiteral("upload of %1 not started: %2 uploads are under way, its next save "
                                            "uploads it")
                                 .arg(r.workName())
                                 .arg(UploadSlot::limit()));
        return Sent::NotStarted;
    }
    std::unique_ptr<QMutexLocker> transfer(lock ? new QMutexLocker(lock) : nullptr);
    if (keep && !PageUploadQueue::contains(r.id)) {
        // A later save of the page replaced the record: that one goes up instead.
        Logger::s_add(QStringLiteral("upload of %1 left to a later save of it").arg(r.workName()));
        return Sent::NotStarted;
    }
    const Sent sent = sendFiles(r, copyNames);
    if (sent != Sent::All) {
        if (keep)
            Logger::s_add(QStringLiteral("upload of %1 failed, it waits in the queue").arg(r.workName()));
        return sent;
    }
    if (keep)
        PageUploadQueue::remove(r.id);
    return Sent::All;
}

PageUploadThread::Sent PageUploadThread::sendFiles(const PageUploadRecord &r, const QStringList &copyNames)
{
    const QString bucket = bucketName();
    ApiOssCppServer oss;
    if (!oss.UpLoadFileToOSS(r.imagePath, r.imageKey, bucket)) {
        Logger::s_add(QStringLiteral("upload image file %1 to %2 failed").arg(r.imagePath, r.imageKey));
        return Sent::NotThePicture;
    }
    if (r.statePath.isEmpty())
        return Sent::All;
    // The picture copies that the state file names go up beside it first, so that the page is
    // whole wherever its state file can be read.
    const QDir dir = QFileInfo(r.statePath).absoluteDir();
    for (const QString &name : copyNames) {
        const QString key = BoardFolders::keyBeside(r.stateKey, name);
        if (!oss.UpLoadFileToOSS(dir.filePath(name), key, bucket)) {
            Logger::s_add(QStringLiteral("upload picture file %1 to %2 failed").arg(dir.filePath(name), key));
            return Sent::NotTheCopies;
        }
    }
    if (!oss.UpLoadFileToOSS(r.statePath, r.stateKey, bucket)) {
        Logger::s_add(QStringLiteral("upload state file %1 to %2 failed").arg(r.statePath, r.stateKey));
        return Sent::NotTheState;
    }
    return Sent::All;
}

void PageUploadThread::runStarting()
{
    m_failures.clear();
    m_sent.clear();
}

bool PageUploadThread::canSend(const PageUploadRecord &r, QString *why)
{
    if (!r.namesItsOwnFiles(why))
        return false;
    QStringList files{r.imagePath};
    if (r.isPage())
        files << r.statePath;
    for (const QString &file : files) {
        QString refusal;
        if (!QFileInfo::exists(file)) {
            *why = QStringLiteral("%1 is gone").arg(QFileInfo(file).fileName());
            return false;
        }
        if (!UploadSource::check(file, &refusal)) {
            *why = QStringLiteral("%1 may not be sent, %2").arg(QFileInfo(file).fileName(), refusal);
            return false;
        }
    }
    return true;
}

bool PageUploadThread::finish(const PageUploadRecord &r)
{
    const qlonglong fileSize = QFileInfo(r.imagePath).size();
    if (!PageUploadQueue::remove(r.id))
        return false;
    m_sent.remove(r.id);
    m_failures.remove(r.id);
    emit recordUploaded(r, fileSize);
    return true;
}

QueueThread::Pass PageUploadThread::runPass()
{
    bool readable = false;
    const QList<PageUploadRecord> records = PageUploadQueue::load(&readable);
    if (records.isEmpty())
        return readable ? Pass::Empty : Pass::Failed;
    Logger::s_add(QStringLiteral("pages and marks waiting for upload: %1").arg(records.size()));
    for (const PageUploadRecord &r : records) {
        if (isStopped())
            break;
        // A save uploads it itself right now.
        if (PageUploadQueue::isClaimed(r.id))
            continue;
        if (m_sent.contains(r.id))
            return finish(r) ? Pass::Progressed : Pass::Failed;
        QString why;
        if (!canSend(r, &why)) {
            Logger::s_add(QStringLiteral("upload of %1 dropped from the queue: %2").arg(r.workName(), why));
            return PageUploadQueue::remove(r.id) ? Pass::Progressed : Pass::Failed;
        }
        std::unique_ptr<UploadSlot> slot;
        while (!isStopped() && !(slot && slot->isHeld()))
            slot.reset(new UploadSlot(kSlotWaitMs));
        if (isStopped())
            break;
        std::unique_ptr<QMutexLocker> transfer(r.isPage() ? new QMutexLocker(&cloudTransferMutex) : nullptr);
        // A save may have replaced it, or taken it, while this waited.
        if (!PageUploadQueue::contains(r.id) || PageUploadQueue::isClaimed(r.id))
            return Pass::Progressed;
        const bool sent =
            sendFiles(r, r.isPage() ? BoardFolders::pictureCopyNames(r.statePath) : QStringList()) == Sent::All;
        transfer.reset();
        slot.reset();
        if (sent) {
            m_sent.insert(r.id);
            return finish(r) ? Pass::Progressed : Pass::Failed;
        }
        if (isStopped()) {
            Logger::s_add(QStringLiteral("upload of %1 stopped at the program's end, it waits in the queue for the "
                                         "next start")
                              .arg(r.workName()));
            return Pass::Failed;
        }
        const int failures = ++m_failures[r.id];
        Logger::s_add(
            QStringLiteral("upload of %1 failed (attempt %2), it waits in the queue").arg(r.workName()).arg(failures));
        if (failures < kFailuresBeforePassingOver)
            return Pass::Failed;
    }
    return Pass::Failed;
}
