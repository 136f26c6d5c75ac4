#pragma once

#include "PageListFile.h"

#include <QList>
#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

class BaseScene;

// The one writer of the day page lists. Jobs are queued on the GUI thread with value
// copies of the page names and run in the order queued; the thread never touches a page.
// Lives as long as its owner; the destructor finishes the queued jobs.
class SaveBoardContentThread : public QThread
{
    Q_OBJECT
public:
    enum Mode { Merge = 1, Rewrite = 2 };

    explicit SaveBoardContentThread(QObject *parent = nullptr);
    ~SaveBoardContentThread() override;

    // GUI thread: the name and day of a page.
    static PageListEntry entryOf(BaseScene *scene);
    static QList<PageListEntry> entriesOf(const QList<BaseScene *> &scenes);

    // Adds the open pages to the lists of their days (boardContentSaved per day).
    void merge(const QList<BaseScene *> &scenes);
    // Rewrites the lists of the days of the open pages and of the removed pages: removed
    // names go, names of pages not open stay.
    void rewrite(const QList<BaseScene *> &scenes, const QList<PageListEntry> &removed);
    // Any other mode writes nothing.
    void addJob(int mode, const QList<PageListEntry> &pages, const QList<PageListEntry> &removed = {});

    // True once every queued job has been written (or msecs passed: false).
    bool waitForIdle(int msecs);

signals:
    void boardContentSaved(QString filePath, bool succeed);

protected:
    void run() override;

private:
    struct Job
    {
        int mode = -1;
        QList<PageListEntry> pages;
        QList<PageListEntry> removed;
    };
    void runJob(const Job &job);

    QMutex m_mutex;
    QWaitCondition m_jobAdded;
    QWaitCondition m_idle;
    QQueue<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
};
