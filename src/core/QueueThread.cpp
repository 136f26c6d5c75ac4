#include "QueueThread.h"

#include <QMutexLocker>

#include <algorithm>

namespace {
const int kMaxPauseFactor = 10;
}

QueueThread::QueueThread(QObject *parent)
    : QThread(parent)
{}

QueueThread::~QueueThread()
{
    stop();
    wait();
}

void QueueThread::startRun()
{
    QMutexLocker locker(&m_runLock);
    m_stop.store(false);
    if (isRunning() && !m_ending) {
        // The running loop looks at the queue again before it ends, at once when it pauses.
        m_again.store(true);
        m_wake.wakeAll();
        return;
    }
    locker.unlock();
    // A run that already decided to end is only returning.
    wait();
    locker.relock();
    m_ending = false;
    start(QThread::InheritPriority);
}

void QueueThread::stop()
{
    QMutexLocker locker(&m_runLock);
    m_stop.store(true);
    m_wake.wakeAll();
}

void QueueThread::pause(int ms)
{
    QMutexLocker locker(&m_runLock);
    if (!m_stop.load())
        m_wake.wait(&m_runLock, ms);
}

void QueueThread::pauseAfterFailure(int failures)
{
    const int base = std::max(1, m_retryPauseMs.load());
    pause(std::min(base * (1 << std::min(failures - 1, 4)), base * kMaxPauseFactor));
}

void QueueThread::run()
{
    {
        QMutexLocker locker(&m_runLock);
        m_ending = false;
    }
    runStarting();
    int failures = 0;
    while (!m_stop.load()) {
        switch (runPass()) {
        case Pass::Empty: {
            queueFoundEmpty();
            QMutexLocker locker(&m_runLock);
            if (m_again.exchange(false))
                continue;
            m_ending = true;
            return;
        }
        case Pass::Progressed:
            failures = 0;
            break;
        case Pass::Failed:
            pauseAfterFailure(++failures);
            break;
        }
    }
    QMutexLocker locker(&m_runLock);
    m_ending = true;
}
