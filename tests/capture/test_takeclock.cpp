// The timeline of a take: where sound and pictures go in the file, from the wall-clock times
// at which they were captured; sound that starts late, stalls, loses packets, repeats itself
// or comes from a clock of its own still lands at its capture time.
#include "OutputStream.h"
#include "SampleConverter.h"
#include "TakeClock.h"

#include <QtTest>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

class TestTakeClock : public QObject
{
    Q_OBJECT

private slots:
    void wallTimes_data();
    void wallTimes();
    void soundLandsAtItsCaptureTime_data();
    void soundLandsAtItsCaptureTime();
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
    clock.addPause(kStart - 1, paused);
    if (anchorWall >= 0)
        clock.anchor(anchorWall, anchorPosition);
    QCOMPARE(clock.wallTime(position), wall);
    QVERIFY(std::fabs(clock.framePosition(wall) - double(position) / TakeClock::kSamplesPerFrame) < 0.02);
    // Pictures grabbed up to half a frame after a frame's time go to it.
    const qint64 frame = position / TakeClock::kSamplesPerFrame;
    QCOMPARE(clock.frameEnd(frame), clock.wallTime(frame * TakeClock::kSamplesPerFrame + 1470));
}

namespace {
// A packet of a 48 kHz mono source: when its sound was really captured and how long it lasts
// (ms after time 0), its frames, and the capture time the device stamps it with.
struct Packet
{
    double at = 0;
    double ms = 10;
    int frames = 480;
    qint64 stamp = 0;
};
using Packets = QVector<Packet>;
using Pauses = QVector<QPair<qint64, qint64>>; // from (ms after time 0), ms

// Packets of 10 ms from a time on, back to back, stamped with their capture times.
Packets steady(double from, int count)
{
    Packets packets;
    for (int k = 0; k < count; ++k)
        packets << Packet{from + k * 10.0, 10, 480, qint64(std::llround(from + k * 10.0))};
    return packets;
}

// Every sample holds its own capture time: (ms after time 0 + 1000) / 1,000,000.
double captureTimeOf(float value)
{
    return double(value) * 1000000 - 1000;
}
} // namespace

Q_DECLARE_METATYPE(Packets)
Q_DECLARE_METATYPE(Pauses)

void TestTakeClock::soundLandsAtItsCaptureTime_data()
{
    QTest::addColumn<Packets>("packets");
    QTest::addColumn<Pauses>("pauses");
    QTest::addColumn<bool>("clockSource");
    QTest::addColumn<int>("offsetMs"); // the clock source's sound off the timeline at its anchor
    QTest::addColumn<int>("maxMoves");
    QTest::newRow("from time 0") << steady(0, 300) << Pauses() << true << 0 << 0;
    QTest::newRow("starts 700 ms late") << steady(700, 300) << Pauses() << true << 0 << 0;
    QTest::newRow("captured from 100 ms before time 0") << steady(-100, 300) << Pauses() << true << 0 << 0;
    QTest::newRow("stalls for 400 ms") << steady(0, 100) + steady(1400, 100) << Pauses() << true << 0 << 1;
    QTest::newRow("loses three packets") << steady(0, 100) + steady(1030, 100) << Pauses() << true << 0 << 1;
    QTest::newRow("hands 30 ms over twice") << steady(0, 100) + steady(970, 100) << Pauses() << true << 0 << 1;
    Packets jitter = steady(0, 600);
    for (int k = 0; k < jitter.size(); ++k)
        jitter[k].stamp += (k * 37) % 17 - 8;
    QTest::newRow("capture times jitter by 8 ms") << jitter << Pauses() << true << 0 << 0;
    // 48,048 samples a second of the system's clock: a minute runs 60 ms ahead.
    Packets fast;
    for (int k = 0; k < 6000; ++k)
        fast << Packet{k * 10 / 1.001, 10 / 1.001, 480, qint64(std::llround(k * 10 / 1.001))};
    QTest::newRow("a device clock 0.1 % fast, a minute") << fast << Pauses() << true << 0 << 4;
    QTest::newRow("a pause of 2 s") << steady(0, 100) + steady(3000, 100) << Pauses{{1000, 2000}} << true << 0 << 0;
    QTest::newRow("the other source, the clock's sound 15 ms late")
        << steady(300, 200) + steady(2500, 100) << Pauses() << false << 15 << 1;
}

void TestTakeClock::soundLandsAtItsCaptureTime()
{
    QFETCH(Packets, packets);
    QFETCH(Pauses, pauses);
    QFETCH(bool, clockSource);
    QFETCH(int, offsetMs);
    QFETCH(int, maxMoves);
    TakeClock clock;
    clock.start(kStart);
    for (const auto &pause : pauses)
        clock.addPause(kStart + pause.first, pause.second);
    if (!clockSource)
        clock.anchor(kStart, offsetMs * 441 / 10);
    OutputStream path;
    AVChannelLayout in = AV_CHANNEL_LAYOUT_MONO, out = AV_CHANNEL_LAYOUT_MONO;
    QCOMPARE(swr_alloc_set_opts2(avInOut(path.resampler), &out, AV_SAMPLE_FMT_FLTP, 44100, &in, AV_SAMPLE_FMT_FLT,
                                 48000, 0, nullptr),
             0);
    QCOMPARE(swr_init(path.resampler.get()), 0);
    path.fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, 4096));
    path.inputFormat.formatTag = WaveFormat::IeeeFloat;
    path.inputFormat.channels = 1;
    path.inputFormat.samplesPerSec = 48000;
    path.inputFormat.bitsPerSample = 32;
    path.inputFormat.blockAlign = 4;
    for (const Packet &p : packets) {
        QVector<float> samples(p.frames);
        for (int j = 0; j < p.frames; ++j)
            samples[j] = float((p.at + p.ms * j / p.frames + 1000) / 1000000);
        SampleConverter::appendPacket(&path,
                                      QByteArray(reinterpret_cast<const char *>(samples.constData()), p.frames * 4),
                                      kStart + p.stamp, &clock, clockSource);
    }
    SampleConverter::appendConverted(&path, nullptr, 0);
    QVector<float> file(av_audio_fifo_size(path.fifo.get()));
    void *planes[1] = {file.data()};
    av_audio_fifo_read(path.fifo.get(), planes, file.size());

    // Each sample of the file against the place of its capture time; the first packet after
    // a jump of the capture times may lie off by the jump until the next one.
    auto place = [&](double captured) {
        double paused = 0;
        for (const auto &pause : pauses)
            paused += qBound(0.0, captured - double(pause.first), double(pause.second));
        return (captured - paused + offsetMs) * 44.1;
    };
    QVector<QPair<double, double>> afterJumps;
    for (int k = 1; k < packets.size(); ++k) {
        if (std::fabs(packets[k].at - packets[k - 1].at - packets[k - 1].ms) > SampleConverter::kSlackMs)
            afterJumps << qMakePair(packets[k].at, packets[k].at + packets[k].ms);
    }
    auto afterJump = [&](double captured) {
        for (const auto &range : afterJumps) {
            if (captured >= range.first && captured < range.second)
                return true;
        }
        return false;
    };
    const int w = 64; // beyond the resampler's reach about an edge
    double worst = 0;
    int checked = 0;
    for (int i = w; i + w < file.size(); ++i) {
        if (file[i - w] <= 0 || file[i + w] <= 0 || std::fabs(file[i + w] - 2 * file[i] + file[i - w]) > 1e-6f)
            continue;
        const double captured = captureTimeOf(file[i]);
        if (captured < 0)
            continue;
        const double offMs = (i - place(captured)) / 44.1;
        ++checked;
        const bool jumped = afterJump(captured);
        if (std::fabs(offMs) > (jumped ? SampleConverter::kFarMs : SampleConverter::kSlackMs + 1))
            QFAIL(qPrintable(
                QStringLiteral("sample %1 captured at %2 ms lies %3 ms off").arg(i).arg(captured).arg(offMs)));
        if (!jumped)
            worst = qMax(worst, std::fabs(offMs));
    }
    // Nothing captured from time 0 on is left out, but what repeats time already placed.
    const double last = packets.last().at + packets.last().ms;
    QVERIFY2(std::fabs(file.size() - place(last)) / 44.1 <= SampleConverter::kSlackMs + 1,
             qPrintable(QStringLiteral("%1 samples for %2 ms").arg(file.size()).arg(last)));
    QVERIFY2(checked > file.size() / 2, qPrintable(QStringLiteral("%1 of %2").arg(checked).arg(file.size())));
    // Jitter moves nothing; a jump moves the sound once.
    QVERIFY2(path.moves <= maxMoves, qPrintable(QString::number(path.moves)));
    qDebug() << "worst" << worst << "ms off, moved" << path.moves << "times";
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
