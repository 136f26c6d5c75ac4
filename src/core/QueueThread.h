#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// A thread that works through a queue kept on disk, a pass after another, and ends once a pass
// finds the queue empty. A pass that got nothing done is followed by a pause that doubles up to
// ten times the base. startRun() starts it, or makes a running one look at the queue again
// (at once, when it pauses) before it ends, so that a record added while it finishes is still
// taken. A subclass's
// destructor stops and waits for it before its own members go.
class QueueThread : public QThread
{
    Q_OBJECT
public:
    explicit QueueThread(QObject *parent = nullptr);
    ~QueueThread() override;

    void startRun();
    // Asks the running thread to end after its current step.
    void stop();
    bool isStopped() const { return m_stop.load(); }

    // The pause after a failed pass (grows to ten times this); tests shorten it.
    void setRetryPauseMs(int ms) { m_retryPauseMs.store(ms); }
    int retryPauseMs() const { return m_retryPauseMs.load(); }

protected:
    enum class Pass {
        Empty,      // nothing is queued
        Progressed, // a record went (up, or out of the queue)
        Failed,     // nothing went: a pause follows
    };
    // One pass over the queue, on the thread.
    virtual Pass runPass() = 0;
    // On the thread, when a run starts.
    virtual void runStarting() {}
    // On the thread, when a pass found the queue empty, before the thread decides to end.
    virtual void queueFoundEmpty() {}
    // Waits ms, or until the thread is stopped.
    void pause(int ms);

private:
    void run() final;
    void pauseAfterFailure(int failures);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_again{false};
    // Guards the decision to end against startRun.
    QMutex m_runLock;
    QWaitCondition m_wake;
    bool m_ending = false;
    std::atomic<int> m_retryPauseMs{5000};
};
