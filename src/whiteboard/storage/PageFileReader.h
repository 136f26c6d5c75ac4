#pragma once

#include "SceneState.h"

#include <QMutex>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

class PageAllowance;

// Reads a list of page state files (readSceneStateFile) ahead of their use: worker threads read
// them in list order while the caller, on its own thread, takes them one after the other and puts
// each on a page. A file that nobody has started yet when it is asked for is read by the caller
// itself, so a busy pool never holds the caller up. The files are each read once, whole, as the
// reader alone would; their log lines may come in another order. With a shared allowance (the
// pages of a day), the files taken share it in list order as if read one after the other: a file
// that no longer fits as a whole is read again by the caller against what is left of it.
class PageFileReader
{
public:
    explicit PageFileReader(const QStringList &paths, PageAllowance *shared = nullptr);
    // Waits for the reads still running; files not started are not read.
    ~PageFileReader();

    PageFileReader(const PageFileReader &) = delete;
    PageFileReader &operator=(const PageFileReader &) = delete;

    int count() const { return int(m_slots.size()); }
    // The record of file i (waits until it is read) and what the reader returned; once per file.
    bool take(int i, SceneState *state);

private:
    enum State
    {
        Waiting,
        Reading,
        Done
    };
    struct Slot
    {
        QString path;
        std::atomic<int> state{Waiting};
        bool ok = false;
        SceneState record;
        // What the file's records hold, by the allowance's measure.
        qint64 cost = 0;
    };

    // Reads file i when nobody has started it; false when another thread has.
    bool readIfWaiting(int i);
    void work();

    std::vector<std::unique_ptr<Slot>> m_slots;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stopping{false};
    PageAllowance *m_shared = nullptr;
    QMutex m_mutex;
    QWaitCondition m_done;
    QThreadPool m_pool;
};
