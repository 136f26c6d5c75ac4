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
    // Back within the frame it was due for: it stands for that frame (the window may have
    // painted while the grab waited, less than a frame after the picture's time), and the
    // next grab keeps the next frame.
    QTest::newRow("back past half a frame") << qint64(30) << qint64(36) << qint64(0) << kFrame;
    QTest::newRow("back just before the next frame") << qint64(2) << qint64(66) << qint64(0) << kFrame;
    QTest::newRow("begun past half a frame") << qint64(40) << qint64(45) << kFrame << 2 * kFrame;
    QTest::newRow("held up past a whole frame") << qint64(5) << qint64(90) << kFrame << 2 * kFrame;
    QTest::newRow("held up to just before the third frame") << qint64(5) << qint64(199) << 2 * kFrame << 3 * kFrame;
    QTest::newRow("held up for three frames") << qint64(5) << qint64(210) << 3 * kFrame << 4 * kFrame;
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
// times one after another, none after its grab's return nor a frame or more before it, and
// the next grab is due within a frame of the return (no time of the schedule passes unread
// while the X server answers).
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
        const QString step = QStringLiteral("grab %1: back at %2 ns, placed at %3 ns").arg(i).arg(now).arg(at);
        QVERIFY2(at > last, qPrintable(step));
        QVERIFY2(at <= now && at > now - kFrame, qPrintable(step));
        QVERIFY2(schedule.waitNs(now) > 0 && schedule.waitNs(now) <= kFrame, qPrintable(step));
        QCOMPARE((at - origin) % kFrame, qint64(0));
        last = at;
    }
}

QTEST_GUILESS_MAIN(TestGrabSchedule)
#include "test_grabschedule.moc"
