#pragma once

#include "BoardPageSource.h"
#include "PageListFile.h"

#include <QList>
#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

#include <type_traits>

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

    // GUI thread: the name and day of a page. The lists may hold any page type (null
    // entries are skipped).
    static PageListEntry entryOf(BoardPageSource *scene);
    static QList<PageListEntry> entriesOf(const QList<BoardPageSource *> &scenes);
    template<typename Page, typename = std::enable_if_t<std::is_convertible<Page *, BoardPageSource *>::value>>
    static QList<PageListEntry> entriesOf(const QList<Page *> &scenes)
    {
        QList<PageListEntry> out;
        for (Page *scene : scenes) {
            if (scene)
                out.append(entryOf(scene));
        }
        return out;
    }

    // Adds the open pages to the lists of their days (boardContentSaved per day).
    void merge(const QList<BoardPageSource *> &scenes) { addJob(Merge, entriesOf(scenes)); }
    template<typename Page, typename = std::enable_if_t<std::is_convertible<Page *, BoardPageSource *>::value>>
    void merge(const QList<Page *> &scenes)
    {
        addJob(Merge, entriesOf(scenes));
    }
    // Rewrites the lists of the days of the open pages and of the removed pages: removed
    // names go, names of pages not open stay.
    void rewrite(const QList<BoardPageSource *> &scenes, const QList<PageListEntry> &removed)
    {
        addJob(Rewrite, entriesOf(scenes), removed);
    }
    template<typename Page, typename = std::enable_if_t<std::is_convertible<Page *, BoardPageSource *>::value>>
    void rewrite(const QList<Page *> &scenes, const QList<PageListEntry> &removed)
    {
        addJob(Rewrite, entriesOf(scenes), removed);
    }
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
