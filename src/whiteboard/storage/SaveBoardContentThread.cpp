#include "SaveBoardContentThread.h"

#include "BoardFolders.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

SaveBoardContentThread::SaveBoardContentThread(QObject *parent)
    : QThread(parent)
{}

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
        m_jobs.enqueue(Job{mode, pages, removed});
        m_jobAdded.wakeAll();
    }
    if (!isRunning())
        start(QThread::InheritPriority);
}

bool SaveBoardContentThread::waitForIdle(int msecs)
{
    QDeadlineTimer deadline(msecs);
    QMutexLocker lock(&m_mutex);
    while (!m_jobs.isEmpty() || m_busy) {
        if (!m_idle.wait(&m_mutex, deadline))
            return m_jobs.isEmpty() && !m_busy;
    }
    return true;
}

void SaveBoardContentThread::run()
{
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            while (m_jobs.isEmpty() && !m_stopping)
                m_jobAdded.wait(&m_mutex);
            if (m_jobs.isEmpty())
                return;
            job = m_jobs.dequeue();
            m_busy = true;
        }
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
    for (int i = 0; i < days.size(); ++i) {
        const QString path = BoardFolders::getBoardContentFilePathByDate(days.at(i));
        if (job.mode == Merge) {
            const bool ok = PageListFile::mergePageListFile(path, open.at(i));
            emit boardContentSaved(path, ok);
        } else {
            PageListFile::rewritePageListFile(path, open.at(i), removed.at(i));
        }
    }
}
