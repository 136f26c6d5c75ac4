#include "DetachedThreads.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

// Threads left to end on their own, as the program's end waits for them.
class TestDetachedThreads : public QObject
{
    Q_OBJECT

private slots:
    void endWaitsForEveryAdoptedThread();
    void endedOrUnstartedThreadsAreNotWaitedFor();
    void workOnThreadsOfItsOwnIsWaitedFor();
};

// Two threads that free themselves when done, one held until the test lets it go: the wait
// lasts while it runs and ends once both have finished.
void TestDetachedThreads::endWaitsForEveryAdoptedThread()
{
    QSemaphore release;
    std::atomic<int> done{0};
    for (int i = 0; i < 2; ++i) {
        QThread *t = QThread::create([&release, &done, i] {
            if (i == 1)
                release.acquire();
            ++done;
        });
        connect(t, &QThread::finished, t, &QObject::deleteLater);
        t->start();
        DetachedThreads::adopt(t);
    }
    QVERIFY(QTest::qWaitFor([&] { return done.load() == 1; }, 30000));
    QVERIFY(!DetachedThreads::waitAll(300));
    QCOMPARE(DetachedThreads::running(), 1);
    release.release();
    QVERIFY(DetachedThreads::waitAll(30000));
    QCOMPARE(done.load(), 2);
    QCOMPARE(DetachedThreads::running(), 0);
    // Those freed themselves once the test's event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDetachedThreads::endedOrUnstartedThreadsAreNotWaitedFor()
{
    std::unique_ptr<QThread> ended(QThread::create([] {}));
    ended->start();
    QVERIFY(ended->wait(30000));
    DetachedThreads::adopt(ended.get());
    std::unique_ptr<QThread> unstarted(QThread::create([] {}));
    DetachedThreads::adopt(unstarted.get());
    QCOMPARE(DetachedThreads::running(), 0);
    QVERIFY(DetachedThreads::waitAll(0));
}

// A std::thread counted from before it starts to its last step holds the wait; the end asks
// it to end, and it sees that.
void TestDetachedThreads::workOnThreadsOfItsOwnIsWaitedFor()
{
    const auto allowAgain = qScopeGuard([] { DetachedThreads::setEnding(false); });
    DetachedThreads::began();
    std::thread([] {
        while (!DetachedThreads::ending())
            QThread::msleep(5);
        DetachedThreads::ended();
    }).detach();
    QCOMPARE(DetachedThreads::running(), 1);
    QVERIFY(!DetachedThreads::waitAll(300));
    DetachedThreads::setEnding(true);
    QVERIFY(DetachedThreads::waitAll(30000));
    QCOMPARE(DetachedThreads::running(), 0);
}

QTEST_GUILESS_MAIN(TestDetachedThreads)
#include "test_detachedthreads.moc"
