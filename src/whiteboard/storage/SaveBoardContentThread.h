#pragma once

#include "BoardPageSource.h"
#include "PageListFile.h"
#include "WriteFailure.h"

#include <QList>
#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

#include <type_traits>

// The one writer of the day page lists. Jobs are queued on the GUI thread with value
// copies of the page names and run in the order queued; the thread never touches a page.
// The part of a job for a list that could not be written is held, with every later part for
// that list, and runs again first with the next job queued (or retryHeld): the lists change
// in the order asked. Lives as long as its owner; the destructor finishes the queued jobs.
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
    // Queues the held parts again (they run before any job queued later).
    void retryHeld();
    // The lists with a held part.
    QStringList heldLists() const;
    // Writes the list at path with its held parts done at asidePath, starting from the list as it
    // stands now; those parts are no longer held then. Once the writer is idle (at quit). A list
    // beyond PageListFile::maxFileBytes is not read: false, and its parts stay held. A failed
    // write is logged with its cause, also in *failure when given.
    bool keepHeldAside(const QString &path, const QString &asidePath, WriteFailure *failure = nullptr);

signals:
    void boardContentSaved(QString filePath, bool succeed);
    // A list could not be written: its change is held (a merge also says boardContentSaved).
    void listHeld(QString filePath, WriteFailure failure);
    // Every held change of the list is written now.
    void listReleased(QString filePath);

protected:
    void run() override;

private:
    struct Job
    {
        int mode = -1;
        QList<PageListEntry> pages;
        QList<PageListEntry> removed;
    };
    // One list's part of a job.
    struct ListJob
    {
        int mode = -1;
        QDate day;
        QStringList open;
        QStringList removed;
        // Found when the job runs (its folders made again then).
        QString path;
    };
    void runJob(const Job &job);
    void runListJob(ListJob job);
    // Under m_mutex: the held parts go to the front of the queue.
    void requeueHeld();

    mutable QMutex m_mutex;
    QList<ListJob> m_held;
    QQueue<ListJob> m_heldQueue;
    QWaitCondition m_jobAdded;
    QWaitCondition m_idle;
    QQueue<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
};
