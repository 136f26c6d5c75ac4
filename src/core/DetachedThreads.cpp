#include "DetachedThreads.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

namespace {
struct Adopted
{
    QMutex lock;
    QWaitCondition ended;
    QSet<QThread *> threads;
    int others = 0; // work counted by began() and ended()
    std::atomic<bool> ending{false};
};

// Never destroyed: a thread may still finish while the process ends.
Adopted &adopted()
{
    static auto *a = new Adopted;
    return *a;
}
} // namespace

void DetachedThreads::adopt(QThread *t)
{
    if (!t)
        return;
    Adopted &a = adopted();
    QMutexLocker locker(&a.lock);
    if (a.threads.contains(t))
        return;
    a.threads.insert(t);
    // Emitted on the thread itself as it ends; a thread that has ended or never ran is let go.
    QObject::connect(
        t, &QThread::finished, t,
        [t] {
            Adopted &owner = adopted();
            QMutexLocker l(&owner.lock);
            owner.threads.remove(t);
            owner.ended.wakeAll();
        },
        Qt::DirectConnection);
    if (t->isFinished() || !t->isRunning())
        a.threads.remove(t);
}

bool DetachedThreads::waitAll(int msecs)
{
    Adopted &a = adopted();
    QDeadlineTimer deadline(msecs);
    QMutexLocker locker(&a.lock);
    while (!a.threads.isEmpty() || a.others > 0) {
        if (!a.ended.wait(&a.lock, deadline))
            return a.threads.isEmpty() && a.others == 0;
    }
    return true;
}

int DetachedThreads::running()
{
    Adopted &a = adopted();
    QMutexLocker locker(&a.lock);
    return a.threads.size() + a.others;
}

void DetachedThreads::began()
{
    Adopted &a = adopted();
    QMutexLocker locker(&a.lock);
    ++a.others;
}

void DetachedThreads::ended()
{
    Adopted &a = adopted();
    QMutexLocker locker(&a.lock);
    --a.others;
    a.ended.wakeAll();
}

void DetachedThreads::setEnding(bool ending)
{
    adopted().ending.store(ending);
}

bool DetachedThreads::ending()
{
    return adopted().ending.load();
}
