#include "SaveBoardContentThread.h"

#include "AsideWork.h"
#include "AtomicFile.h"
#include "BoardFolders.h"
#include "Logger.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

SaveBoardContentThread::SaveBoardContentThread(QObject *parent)
    : QThread(parent)
{
    // Its failures reach the GUI thread queued.
    qRegisterMetaType<WriteFailure>();
}

SaveBoardContentThread::~SaveBoardContentThread()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_jobAdded.wakeAll();
    }
    wait();
}

PageListEntry SaveBoardContentThread::entryOf(BoardPageSource *scene)
{
    return PageListEntry{scene->pageCreateTime().date(), scene->pageName()};
}

QList<PageListEntry> SaveBoardContentThread::entriesOf(const QList<BoardPageSource *> &scenes)
{
    QList<PageListEntry> out;
    for (BoardPageSource *scene : scenes) {
        if (scene)
            out.append(entryOf(scene));
    }
    return out;
}

void SaveBoardContentThread::addJob(int mode, const QList<PageListEntry> &pages, const QList<PageListEntry> &removed)
{
    if (mode != Merge && mode != Rewrite)
        return;
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping)
            return;
        requeueHeld();
        m_jobs.enqueue(Job{mode, pages, removed});
        m_jobAdded.wakeAll();
    }
    if (!isRunning())
        start(QThread::InheritPriority);
}

void SaveBoardContentThread::retryHeld()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping || m_held.isEmpty())
            return;
        requeueHeld();
        m_jobAdded.wakeAll();
    }
    if (!isRunning())
        start(QThread::InheritPriority);
}

void SaveBoardContentThread::requeueHeld()
{
    // Held parts are older than anything still queued as a whole job.
    for (int i = m_held.size() - 1; i >= 0; --i)
        m_heldQueue.prepend(m_held.at(i));
    m_held.clear();
}

QStringList SaveBoardContentThread::heldLists() const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    for (const ListJob &j : m_held) {
        if (!out.contains(j.path))
            out.append(j.path);
    }
    return out;
}

bool SaveBoardContentThread::keepHeldAside(const QString &path, const QString &asidePath, WriteFailure *failure)
{
    QMutexLocker lock(&m_mutex);
    if (m_busy || !m_heldQueue.isEmpty())
        return false;
    auto failed = [&path, &asidePath, failure](int error, qint64 bytes) {
        const WriteFailure why = WriteFailure::of(error, asidePath, bytes);
        Logger::s_add(QStringLiteral("page list %1 not kept in %2: %3").arg(path, asidePath, why.logText()));
        if (failure)
            *failure = why;
    };
    QFile::remove(asidePath);
    QByteArray list;
    if (QFileInfo::exists(path)) {
        if (!AsideWork::readHeld(path, PageListFile::maxFileBytes, &list))
            return false;
        int error = 0;
        if (!AtomicFile::write(asidePath, list, nullptr, &error)) {
            failed(error, list.size());
            return false;
        }
    }
    for (const ListJob &job : qAsConst(m_held)) {
        if (job.path != path)
            continue;
        int error = -1;
        const bool ok = job.mode == Merge ? PageListFile::mergePageListFile(asidePath, job.open, &error)
                                          : PageListFile::rewritePageListFile(asidePath, job.open, job.removed, &error);
        if (!ok && error != -1) {
            failed(error, 0);
            QFile::remove(asidePath);
            return false;
        }
    }
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(), [&path](const ListJob &j) { return j.path == path; }),
                 m_held.end());
    return true;
}

bool SaveBoardContentThread::waitForIdle(int msecs)
{
    QDeadlineTimer deadline(msecs);
    QMutexLocker lock(&m_mutex);
    while (!m_jobs.isEmpty() || !m_heldQueue.isEmpty() || m_busy) {
        if (!m_idle.wait(&m_mutex, deadline))
            return m_jobs.isEmpty() && m_heldQueue.isEmpty() && !m_busy;
    }
    return true;
}

void SaveBoardContentThread::run()
{
    for (;;) {
        Job job;
        ListJob held;
        {
            QMutexLocker lock(&m_mutex);
            while (m_jobs.isEmpty() && m_heldQueue.isEmpty() && !m_stopping)
                m_jobAdded.wait(&m_mutex);
            if (!m_heldQueue.isEmpty())
                held = m_heldQueue.dequeue();
            else if (!m_jobs.isEmpty())
                job = m_jobs.dequeue();
            else
                return;
            m_busy = true;
        }
        if (held.mode != -1)
            runListJob(held);
        else
            runJob(job);
        QMutexLocker lock(&m_mutex);
        m_busy = false;
        m_idle.wakeAll();
    }
}

void SaveBoardContentThread::runJob(const Job &job)
{
    // Groups by day, in the order of each day's first page; pages keep their order.
    QList<QDate> days;
    QList<QStringList> open;
    QList<QStringList> removed;
    auto groupOf = [&](const QDate &day) {
        int i = days.indexOf(day);
        if (i < 0) {
            days.append(day);
            open.append(QStringList());
            removed.append(QStringList());
            i = days.size() - 1;
        }
        return i;
    };
    for (const PageListEntry &e : job.pages)
        open[groupOf(e.day)].append(e.name);
    if (job.mode == Rewrite) {
        for (const PageListEntry &e : job.removed)
            removed[groupOf(e.day)].append(e.name);
    }
    for (int i = 0; i < days.size(); ++i)
        runListJob(ListJob{job.mode, days.at(i), open.at(i), removed.at(i), QString()});
}

void SaveBoardContentThread::runListJob(ListJob job)
{
    // The day's folder is made again when it went (a drive taken away and back).
    job.path = BoardFolders::getBoardContentFilePathByDate(job.day);
    {
        // A list with a held change takes its later changes after it, in order.
        QMutexLocker lock(&m_mutex);
        for (const ListJob &h : qAsConst(m_held)) {
            if (h.path == job.path) {
                m_held.append(job);
                return;
            }
        }
    }
    int error = -1;
    bool ok = false;
    if (job.mode == Merge)
        ok = PageListFile::mergePageListFile(job.path, job.open, &error);
    else
        ok = PageListFile::rewritePageListFile(job.path, job.open, job.removed, &error);
    if (job.mode == Merge)
        emit boardContentSaved(job.path, ok);
    if (!ok && error != -1) {
        const WriteFailure failure = WriteFailure::of(error, job.path, PageListFile::toXml(job.open).size());
        Logger::s_add(QStringLiteral("page list %1 not saved: %2").arg(job.path, failure.logText()));
        {
            QMutexLocker lock(&m_mutex);
            m_held.append(job);
        }
        emit listHeld(job.path, failure);
        return;
    }
    bool stillHeld = false;
    {
        QMutexLocker lock(&m_mutex);
        for (const ListJob &h : qAsConst(m_held))
            stillHeld = stillHeld || h.path == job.path;
        for (const ListJob &h : qAsConst(m_heldQueue))
            stillHeld = stillHeld || h.path == job.path;
    }
    if (!stillHeld)
        emit listReleased(job.path);
}
