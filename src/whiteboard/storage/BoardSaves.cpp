#include "BoardSaves.h"

#include "AsideWork.h"
#include "BoardFolders.h"
#include "HeldSaves.h"
#include "Logger.h"
#include "PageIndexEntry.h"
#include "PageUploadQueue.h"
#include "PageUploadRecord.h"
#include "SaveBoardPageThread.h"
#include "SaveScreenMarkThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <atomic>

namespace {

// The held key of the work a save thread writes.
const char *const kHeldKey = "heldKey";

// A running save thread, so that quitting can wait for it; written is set on the save thread
// once the result of its files step is posted to the GUI thread (only an upload is left then).
struct RunningSave
{
    QPointer<QThread> thread;
    QSharedPointer<std::atomic<bool>> written;
};

QList<RunningSave> &runningSaves()
{
    static QList<RunningSave> saves;
    return saves;
}

bool writeEnded(const RunningSave &r)
{
    return !r.thread || r.thread->isFinished() || *r.written;
}

// What the quit log calls the work of a save.
QString workName(QThread *t)
{
    const auto *page = qobject_cast<SaveBoardPageThread *>(t);
    return page ? QStringLiteral("page %1").arg(page->snapshot().pageName) : QStringLiteral("a screen mark");
}

// Held pages by picture path.
QHash<QString, BoardPageSnapshot> &heldPages()
{
    static QHash<QString, BoardPageSnapshot> pages;
    return pages;
}

void waitForSavesAtExit()
{
    BoardSaves::waitForSaves(3000);
}

// Set while the results of the saves are taken at quit: no index entry can be sent then.
bool s_closing = false;

// Names the user who saved the work (unionId), whoever is logged in when it went up.
void postIndex(const QString &filePath, bool succeed, const QString &type, qlonglong fileSize, const QDateTime &created,
               const QString &unionId)
{
    if (succeed && !s_closing)
        PageIndexEntry(filePath, type, fileSize, created).savedBy(unionId, QString()).post();
}

// The page's day folder, made again when it went (a drive taken away and back).
void remakeFolder(const BoardPageSnapshot &s)
{
    BoardFolders::getContentDirByDate(s.createTime.date());
}

// Work written at the last try of a quit goes up at the next start: it waits in the page upload
// queue, as a save leaves what cannot go now.
void queueAtQuit(const PageUploadRecord &r)
{
    PageUploadQueue::put(r);
    Logger::s_add(QStringLiteral("quit: the upload of %1 waits in the page upload queue").arg(r.workName()));
}

} // namespace

BoardSaves::WrittenFlag BoardSaves::track(QThread *t)
{
    static bool routineAdded = false;
    if (!routineAdded) {
        qAddPostRoutine(waitForSavesAtExit);
        routineAdded = true;
    }
    auto &saves = runningSaves();
    saves.erase(std::remove_if(saves.begin(), saves.end(), [](const RunningSave &r) { return !r.thread; }),
                saves.end());
    saves.append(RunningSave{t, WrittenFlag::create(false)});
    return saves.last().written;
}

SaveBoardPageThread *BoardSaves::preparePage(const BoardPageSnapshot &s)
{
    auto *t = new SaveBoardPageThread;
    t->setSnapshot(s);
    t->setProperty(kHeldKey, s.imageFilePath);
    const WrittenFlag written = track(t);
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    // A held save of these files is not started again while this one runs.
    HeldSaves::begin(s.imageFilePath);
    const QString unionId = t->unionId();
    // Delivered through the thread object: the page may be gone by then.
    QObject::connect(t, &SaveBoardPageThread::filesDone, t, [s, unionId](bool saved, const WriteFailure &failure) {
        pageDone(s, saved);
        if (!saved && heldPages().value(s.imageFilePath).seq == s.seq)
            HeldSaves::hold(
                s.imageFilePath, failure,
                [s] {
                    remakeFolder(s);
                    preparePage(s)->start();
                },
                [s, unionId] {
                    remakeFolder(s);
                    const SaveBoardPageThread::Files files = SaveBoardPageThread::writeFiles(s);
                    if (files.saved)
                        heldPages().remove(s.imageFilePath);
                    // Written now, it goes up as its save would have (a newer save uploads its own).
                    if (files.saved && !files.superseded && files.imageSaved) {
                        PageUploadRecord record = PageUploadRecord::page(s, unionId);
                        if (s.stateKey.isEmpty())
                            record.statePath.clear();
                        queueAtQuit(record);
                    }
                    return files.saved;
                },
                [s, unionId](const QDir &root, WriteFailure *why) {
                    // The newest snapshot held of the page, which may be a later one than s.
                    const BoardPageSnapshot newest = heldPages().value(s.imageFilePath, s);
                    const bool kept = AsideWork::keepPage(newest, root, unionId, why);
                    if (kept)
                        heldPages().remove(s.imageFilePath);
                    return kept;
                },
                HeldSaves::Page, s.pageName);
    });
    // After the connection above: its result is posted when the flag is seen.
    QObject::connect(
        t, &SaveBoardPageThread::filesDone, t, [written] { *written = true; }, Qt::DirectConnection);
    const QDateTime created = s.createTime;
    QObject::connect(t, &SaveBoardPageThread::imageFileUploaded, t,
                     [created, t](QString filePath, bool succeed, QString type, qlonglong fileSize) {
                         postIndex(filePath, succeed, type, fileSize, created, t->unionId());
                     });
    return t;
}

void BoardSaves::pageDone(const BoardPageSnapshot &s, bool saved)
{
    const QString key = s.imageFilePath;
    // The newest snapshot of the page on the disk now.
    const quint64 onDisk = qMax(saved ? s.seq : 0, BoardPageSnapshot::writtenSeq(key));
    auto it = heldPages().find(key);
    if (it != heldPages().end() && it->seq <= onDisk) {
        heldPages().erase(it);
        HeldSaves::release(key);
        it = heldPages().end();
    }
    if (saved || s.seq <= onDisk)
        return;
    // Failed: held unless a newer snapshot of the page is held already.
    if (it == heldPages().end() || it->seq <= s.seq)
        heldPages().insert(key, s);
}

void BoardSaves::prepareMark(SaveScreenMarkThread *t, const QDateTime &created)
{
    if (!t->time().isValid())
        t->setTime(QDateTime::currentDateTime());
    static int marks = 0;
    const QString key =
        QStringLiteral("screen mark %1 #%2").arg(t->time().toString(QStringLiteral("yyyyMMddhhmmss"))).arg(++marks);
    connectMark(t, key, created);
}

void BoardSaves::connectMark(SaveScreenMarkThread *t, const QString &key, const QDateTime &created)
{
    t->setProperty(kHeldKey, key);
    const WrittenFlag written = track(t);
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    // What a save made again needs, taken now on the GUI thread.
    const QImage mark = t->markPicture();
    const QImage board = t->boardPicture();
    const QDateTime time = t->time();
    const QString unionId = t->unionId();
    QObject::connect(t, &SaveScreenMarkThread::saveFailed, t, [=](const WriteFailure &failure) {
        HeldSaves::hold(
            key, failure,
            [=] {
                auto *again = new SaveScreenMarkThread;
                again->setPictures(mark, board);
                again->setTime(time);
                connectMark(again, key, created);
                again->start();
            },
            [=] {
                QString path;
                WriteFailure ignored;
                if (!SaveScreenMarkThread::writeMark(mark, board, time, &path, &ignored))
                    return false;
                queueAtQuit(PageUploadRecord::mark(
                    path, SaveScreenMarkThread::markObjectKey(time.date(), QFileInfo(path).fileName()), time, unionId));
                return true;
            },
            [=](const QDir &root, WriteFailure *why) {
                return AsideWork::keepMark(mark, board, time, root, unionId, why);
            },
            HeldSaves::ScreenMark, time.toString(QStringLiteral("yyyyMMddhhmmss")));
    });
    QObject::connect(t, &SaveScreenMarkThread::screenMarkSaved, t, [key](QString, bool saved) {
        if (saved)
            HeldSaves::release(key);
    });
    // Emitted after saveFailed, and connected after both: their results are posted when the
    // flag is seen.
    QObject::connect(
        t, &SaveScreenMarkThread::screenMarkSaved, t, [written] { *written = true; }, Qt::DirectConnection);
    QObject::connect(t, &SaveScreenMarkThread::imageFileUploaded, t,
                     [created, t](QString filePath, bool succeed, QString type, qlonglong fileSize) {
                         postIndex(filePath, succeed, type, fileSize, created, t->unionId());
                     });
}

bool BoardSaves::heldPage(const QString &imageFilePath, BoardPageSnapshot *s)
{
    const auto it = heldPages().constFind(imageFilePath);
    if (it == heldPages().constEnd())
        return false;
    if (s)
        *s = *it;
    return true;
}

void BoardSaves::dropHeldPage(const QString &imageFilePath)
{
    if (heldPages().remove(imageFilePath) == 0)
        return;
    Logger::s_add(QStringLiteral("held unsaved: %1 given up, the page was deleted").arg(imageFilePath));
    HeldSaves::forget(imageFilePath);
}

bool BoardSaves::writing()
{
    const QList<RunningSave> saves = runningSaves();
    return std::any_of(saves.begin(), saves.end(), [](const RunningSave &r) { return !writeEnded(r); });
}

bool BoardSaves::waitForSaves(int msecs)
{
    QElapsedTimer timer;
    timer.start();
    const QList<RunningSave> saves = runningSaves();
    for (const RunningSave &r : saves) {
        if (r.thread && !r.thread->wait(qMax<qint64>(0, msecs - timer.elapsed())))
            return false;
    }
    return true;
}

bool BoardSaves::waitForSavesAtQuit(int msecs, int writeBoundMsecs)
{
    const bool allEnded = waitForSaves(msecs);
    // A save still writing the teacher's work is waited for until its files step ends, so that
    // what it failed to write gets the last try below; a hung disk holds the quit no longer than
    // the bound.
    QElapsedTimer timer;
    timer.start();
    const QList<RunningSave> saves = runningSaves();
    for (const RunningSave &r : saves) {
        if (writeEnded(r))
            continue;
        Logger::s_add(QStringLiteral("quit: %1 is not written yet, waiting up to %2 s for it")
                          .arg(workName(r.thread))
                          .arg(writeBoundMsecs / 1000));
        while (!writeEnded(r) && timer.elapsed() < writeBoundMsecs)
            r.thread->wait(qBound<qint64>(1, writeBoundMsecs - timer.elapsed(), 20));
    }
    s_closing = true;
    // The work whose save still writes it is not written again beside it.
    QSet<QString> busy;
    for (const RunningSave &r : saves) {
        QThread *t = r.thread;
        if (!t)
            continue;
        if (!writeEnded(r)) {
            Logger::s_add(QStringLiteral("quit: %1 is still not written after %2 s, it is left unsaved")
                              .arg(workName(t))
                              .arg(writeBoundMsecs / 1000));
            busy.insert(t->property(kHeldKey).toString());
            continue;
        }
        if (!t->isFinished())
            Logger::s_add(QStringLiteral("quit: %1 is written, its upload is left unfinished").arg(workName(t)));
        // No event loop delivers the results of the saves any more: they are taken here, so
        // that what failed is held for the last try.
        QCoreApplication::sendPostedEvents(t, QEvent::MetaCall);
    }
    HeldSaves::saveAllNow(busy);
    s_closing = false;
    return allEnded;
}
