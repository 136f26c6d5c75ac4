// The screen source's grab schedule: which time of the schedule a picture stands for when its
// grab begins or comes back late, and when the next grab is due.
#include "GrabSchedule.h"

#include <QtTest>

namespace {
const qint64 kMs = 1000000;
const qint64 kFrame = GrabSchedule::kIntervalNs;
} // namespace

class TestGrabSchedule : public QObject
{
    Q_OBJECT

private slots:
    void oneGrab_data();
    void oneGrab();
    void steadyUnderLateGrabs();
};

void TestGrabSchedule::oneGrab_data()
{
    // The schedule starts at 0; a grab begins and comes back (ms); the time its picture
    // stands for and when the next grab is due (ns).
    QTest::addColumn<qint64>("beginMs");
    QTest::addColumn<qint64>("backMs");
    QTest::addColumn<qint64>("placedNs");
    QTest::addColumn<qint64>("nextNs");
    QTest::newRow("on time") << qint64(0) << qint64(8) << qint64(0) << kFrame;
    QTest::newRow("begun late, back within half a frame") << qint64(25) << qint64(33) << qint64(0) << kFrame;
    // The window may have painted after the grab began: the picture is not put before that.
    QTest::newRow("back past half a frame") << qint64(30) << qint64(36) << kFrame << 2 * kFrame;
    QTest::newRow("begun past half a frame") << qint64(40) << qint64(45) << kFrame << 2 * kFrame;
    QTest::newRow("held up for three frames") << qint64(5) << qint64(210) << 3 * kFrame << 4 * kFrame;
    QTest::newRow("held up past a whole frame") << qint64(5) << qint64(90) << kFrame << 2 * kFrame;
}

void TestGrabSchedule::oneGrab()
{
    QFETCH(qint64, beginMs);
    QFETCH(qint64, backMs);
    QFETCH(qint64, placedNs);
    QFETCH(qint64, nextNs);
    GrabSchedule schedule;
    schedule.restart(0);
    QVERIFY(schedule.waitNs(0) <= 0);
    schedule.begin(beginMs * kMs);
    QCOMPARE(schedule.placed(backMs * kMs), placedNs);
    QCOMPARE(schedule.waitNs(0), nextNs);
}

// Grabs that begin on time but come back at every delay up to two frames: pictures stand for
// times one after another, within half a frame of their grab's return,
// and no two for the same time.
void TestGrabSchedule::steadyUnderLateGrabs()
{
    GrabSchedule schedule;
    const qint64 origin = 5 * kMs;
    schedule.restart(origin);
    qint64 now = origin;
    qint64 last = -1;
    for (int i = 0; i < 200; ++i) {
        now += qMax<qint64>(0, schedule.waitNs(now));
        schedule.begin(now);
        now += (i * 7 % 140) * kMs;
        const qint64 at = schedule.placed(now);
        QVERIFY2(at > last, qPrintable(QString::number(i)));
        QVERIFY2(at >= now - kFrame / 2 && at <= now + kFrame / 2, qPrintable(QString::number(i)));
        QCOMPARE((at - origin) % kFrame, qint64(0));
        last = at;
    }
}

QTEST_GUILESS_MAIN(TestGrabSchedule)
#include "test_grabschedule.moc"
