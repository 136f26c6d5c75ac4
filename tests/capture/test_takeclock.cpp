// The timeline of a take: where sound and pictures go in the file, from the wall-clock times
// at which they were captured.
#include "TakeClock.h"

#include <QtTest>

class TestTakeClock : public QObject
{
    Q_OBJECT

private slots:
    void wallTimes_data();
    void wallTimes();
    void soundBeforeAndAfterTheStart_data();
    void soundBeforeAndAfterTheStart();
    void framesFollowTheGrabsPhase();
};

namespace {
const qint64 kStart = 1000000;
} // namespace

void TestTakeClock::wallTimes_data()
{
    // An anchor (wall, position) or none; time paused so far; a position; its wall-clock time.
    QTest::addColumn<qint64>("anchorWall");
    QTest::addColumn<qint64>("anchorPosition");
    QTest::addColumn<qint64>("paused");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("wall");
    QTest::newRow("time 0") << qint64(-1) << qint64(0) << qint64(0) << qint64(0) << kStart;
    QTest::newRow("without sound, one second")
        << qint64(-1) << qint64(0) << qint64(0) << qint64(44100) << kStart + 1000;
    QTest::newRow("without sound, after a pause")
        << qint64(-1) << qint64(0) << qint64(2500) << qint64(44100) << kStart + 3500;
    // The sound's own clock: a second of sound captured 1,010 ms after the start (a device
    // slower than the system clock, or the start of a pause cut out).
    QTest::newRow("anchored") << kStart + 1010 << qint64(44100) << qint64(0) << qint64(44100) << kStart + 1010;
    QTest::newRow("anchored, before the anchor")
        << kStart + 1010 << qint64(44100) << qint64(0) << qint64(22050) << kStart + 510;
    QTest::newRow("anchored, a pause does not count")
        << kStart + 9000 << qint64(44100) << qint64(8000) << qint64(88200) << kStart + 10000;
}

void TestTakeClock::wallTimes()
{
    QFETCH(qint64, anchorWall);
    QFETCH(qint64, anchorPosition);
    QFETCH(qint64, paused);
    QFETCH(qint64, position);
    QFETCH(qint64, wall);
    TakeClock clock;
    QVERIFY(!clock.isStarted());
    clock.start(kStart);
    QVERIFY(clock.isStarted());
    QCOMPARE(clock.startTime(), kStart);
    clock.setPausedTime(paused);
    if (anchorWall >= 0)
        clock.anchor(anchorWall, anchorPosition);
    QCOMPARE(clock.wallTime(position), wall);
    QVERIFY(std::fabs(clock.framePosition(wall) - double(position) / TakeClock::kSamplesPerFrame) < 0.02);
    // Pictures grabbed up to half a frame after a frame's time go to it.
    const qint64 frame = position / TakeClock::kSamplesPerFrame;
    QCOMPARE(clock.frameEnd(frame), clock.wallTime(frame * TakeClock::kSamplesPerFrame + 1470));
}

void TestTakeClock::soundBeforeAndAfterTheStart_data()
{
    QTest::addColumn<qint64>("capturedAt");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("skipFrames");
    QTest::addColumn<qint64>("silence");
    QTest::newRow("captured at the start") << kStart << 48000 << qint64(0) << qint64(0);
    QTest::newRow("100 ms before, 48 kHz") << kStart - 100 << 48000 << qint64(4800) << qint64(0);
    QTest::newRow("100 ms before, 44.1 kHz") << kStart - 100 << 44100 << qint64(4410) << qint64(0);
    QTest::newRow("40 ms after") << kStart + 40 << 48000 << qint64(0) << qint64(1764);
}

void TestTakeClock::soundBeforeAndAfterTheStart()
{
    QFETCH(qint64, capturedAt);
    QFETCH(int, rate);
    QFETCH(qint64, skipFrames);
    QFETCH(qint64, silence);
    TakeClock clock;
    clock.start(kStart);
    const TakeClock::Lead lead = clock.lead(capturedAt, rate);
    QCOMPARE(lead.skipFrames, skipFrames);
    QCOMPARE(lead.silence, silence);
}

void TestTakeClock::framesFollowTheGrabsPhase()
{
    TakeClock clock;
    clock.start(kStart);
    const double frameMs = 1000.0 / 15;
    auto grab = [&](int frame, double offsetMs) { return kStart + qint64(std::llround(frame * frameMs + offsetMs)); };
    // Grabs 30 ms after each frame's time (near the frame's edge): the clock moves its edges
    // along, so grabs jittering by 10 ms about that time still go one to a frame.
    for (int frame = 0; frame < 60; ++frame)
        clock.placed(frame, grab(frame, 30));
    QVERIFY2(std::fabs(clock.phase() - 30 / frameMs) < 0.02, qPrintable(QString::number(clock.phase())));
    for (int frame = 60; frame < 70; ++frame) {
        const qint64 early = grab(frame, 20), late = grab(frame, 40);
        QVERIFY(early < clock.frameEnd(frame) && late < clock.frameEnd(frame));
        QVERIFY(early >= clock.frameEnd(frame - 1) && late >= clock.frameEnd(frame - 1));
    }
    // A grab far off the others (40 ms before them) does not move the edges.
    const double before = clock.phase();
    clock.placed(70, grab(70, -10));
    QCOMPARE(clock.phase(), before);
    // Grabs drifting later and later (the sound's clock runs slower than the system's), each
    // frame taking the newest picture grabbed before its edge, as the engine does: the phase
    // comes round to the other side once it passes half a frame, which costs one frame
    // without a new picture, and no picture is left out.
    QVector<qint64> grabs;
    for (int k = 71; k < 200; ++k)
        grabs << grab(k, 30 + (k - 70) * 0.5);
    int next = 0, lost = 0, superseded = 0;
    for (int frame = 71; next < grabs.size(); ++frame) {
        int taken = -1;
        while (next < grabs.size() && grabs[next] < clock.frameEnd(frame))
            taken = next++;
        if (taken < 0) {
            ++lost;
            continue;
        }
        superseded += taken > 0 && grabs[taken - 1] >= clock.frameEnd(frame - 1) ? 1 : 0;
        clock.placed(frame, grabs[taken]);
        QVERIFY(std::fabs(clock.phase()) <= 0.5);
    }
    QCOMPARE(lost, 1);
    QCOMPARE(superseded, 0);
    // The last grabs came 1.42 frames after their times: 0.42 past the frame they went to.
    const double last = (30 + 129 * 0.5) / frameMs - 1;
    QVERIFY2(std::fabs(clock.phase() - last) < 0.1, qPrintable(QString::number(clock.phase())));
}

QTEST_APPLESS_MAIN(TestTakeClock)
#include "test_takeclock.moc"
