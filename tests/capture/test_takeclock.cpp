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
    void picturesGoToTheirNearestFrame_data();
    void picturesGoToTheirNearestFrame();
};

namespace {
const qint64 kStart = 1000000;
const qint64 kOpen = -1;
using Pauses = QVector<QPair<qint64, qint64>>; // from, to (kOpen while it lasts), ms after time 0

void addPauses(TakeClock *clock, const Pauses &pauses)
{
    for (const auto &p : pauses) {
        clock->beginPause(kStart + p.first);
        if (p.second != kOpen)
            clock->endPause(kStart + p.second);
    }
}
} // namespace

Q_DECLARE_METATYPE(Pauses)

void TestTakeClock::wallTimes_data()
{
    // Pauses; a position of the file (samples); its wall-clock time (ms after time 0, or
    // kOpen beyond a pause not yet ended).
    QTest::addColumn<Pauses>("pauses");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("wall");
    QTest::newRow("time 0") << Pauses() << qint64(0) << qint64(0);
    QTest::newRow("one second") << Pauses() << qint64(44100) << qint64(1000);
    QTest::newRow("before a pause") << Pauses{{500, 3000}} << qint64(22050 - 441) << qint64(490);
    QTest::newRow("at the cut: the pause's start") << Pauses{{500, 3000}} << qint64(22050) << qint64(500);
    QTest::newRow("after a pause") << Pauses{{500, 3000}} << qint64(44100) << qint64(3500);
    QTest::newRow("after two pauses") << Pauses{{500, 3000}, {4000, 4100}} << qint64(3 * 44100) << qint64(5600);
    QTest::newRow("between two pauses") << Pauses{{500, 3000}, {4000, 4100}} << qint64(44100) << qint64(3500);
    QTest::newRow("before a pause not yet ended") << Pauses{{500, kOpen}} << qint64(441 * 40) << qint64(400);
    QTest::newRow("beyond a pause not yet ended") << Pauses{{500, kOpen}} << qint64(22050 + 1) << kOpen;
    QTest::newRow("after a pause, beyond one not yet ended")
        << Pauses{{500, 3000}, {4000, kOpen}} << qint64(2 * 44100) << kOpen;
}

void TestTakeClock::wallTimes()
{
    QFETCH(Pauses, pauses);
    QFETCH(qint64, position);
    QFETCH(qint64, wall);
    TakeClock clock;
    QVERIFY(!clock.isStarted());
    clock.start(kStart);
    QVERIFY(clock.isStarted());
    QCOMPARE(clock.startTime(), kStart);
    addPauses(&clock, pauses);
    const qint64 at = clock.wallTime(position);
    QCOMPARE(at, wall == kOpen ? TakeClock::kNotYet : kStart + wall);
    if (wall == kOpen)
        return;
    // The way back: the wall-clock time lies at the position.
    QVERIFY2(std::fabs(clock.wallPosition(at) - double(position)) < 44.1,
             qPrintable(QString::number(clock.wallPosition(at))));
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

void TestTakeClock::soundLandsAtItsCaptureTime_data()
{
    QTest::addColumn<Packets>("packets");
    QTest::addColumn<Pauses>("pauses");
    QTest::addColumn<int>("maxMoves");
    QTest::newRow("from time 0") << steady(0, 300) << Pauses() << 0;
    QTest::newRow("starts 700 ms late") << steady(700, 300) << Pauses() << 0;
    QTest::newRow("captured from 100 ms before time 0") << steady(-100, 300) << Pauses() << 0;
    QTest::newRow("stalls for 400 ms") << steady(0, 100) + steady(1400, 100) << Pauses() << 1;
    QTest::newRow("loses three packets") << steady(0, 100) + steady(1030, 100) << Pauses() << 1;
    QTest::newRow("hands 30 ms over twice") << steady(0, 100) + steady(970, 100) << Pauses() << 1;
    Packets jitter = steady(0, 600);
    for (int k = 0; k < jitter.size(); ++k)
        jitter[k].stamp += (k * 37) % 17 - 8;
    QTest::newRow("capture times jitter by 8 ms") << jitter << Pauses() << 0;
    // 48,048 samples a second of the system's clock: a minute runs 60 ms ahead.
    Packets fast;
    for (int k = 0; k < 6000; ++k)
        fast << Packet{k * 10 / 1.001, 10 / 1.001, 480, qint64(std::llround(k * 10 / 1.001))};
    QTest::newRow("a device clock 0.1 % fast, a minute") << fast << Pauses() << 4;
    QTest::newRow("a pause of 2 s") << steady(0, 100) + steady(3000, 100) << Pauses{{1000, 3000}} << 0;
}

void TestTakeClock::soundLandsAtItsCaptureTime()
{
    QFETCH(Packets, packets);
    QFETCH(Pauses, pauses);
    QFETCH(int, maxMoves);
    TakeClock clock;
    clock.start(kStart);
    addPauses(&clock, pauses);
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
                                      kStart + p.stamp, clock);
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
            paused += qBound(0.0, captured - double(pause.first), double(pause.second - pause.first));
        return (captured - paused) * 44.1;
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

void TestTakeClock::picturesGoToTheirNearestFrame_data()
{
    // Grabs on their own schedule a frame apart, this far off the frames' times (ms), their
    // stamps a millisecond either way; a pause cut out of the take (ms after time 0).
    QTest::addColumn<double>("offMs");
    QTest::addColumn<Pauses>("pauses");
    QTest::newRow("on the frames' times") << 0.0 << Pauses();
    QTest::newRow("20 ms after") << 20.0 << Pauses();
    QTest::newRow("20 ms before") << -20.0 << Pauses();
    QTest::newRow("near a frame's edge") << 32.0 << Pauses();
    QTest::newRow("a pause of 2,345 ms") << 0.0 << Pauses{{3010, 5355}};
    QTest::newRow("two pauses") << 0.0 << Pauses{{3010, 5355}, {7001, 7500}};
}

// Each picture goes to the frame nearest to its grab, one picture a frame: none left out for
// another of the same frame, no frame without one. After a pause the grabs start again at
// the next frame's time, as the engine has them.
void TestTakeClock::picturesGoToTheirNearestFrame()
{
    QFETCH(double, offMs);
    QFETCH(Pauses, pauses);
    TakeClock clock;
    clock.start(kStart);
    const double frameMs = 1000.0 / 15;
    QVector<qint64> grabs;
    double next = kStart + offMs;
    int pause = 0;
    for (int k = 0; grabs.size() < 200; ++k) {
        const qint64 at = qint64(std::llround(next)) + (k % 3) - 1;
        if (pause < pauses.size() && at >= kStart + pauses[pause].first) {
            // The grabs go on from the frame after the cut, as far off it as before.
            addPauses(&clock, {pauses[pause]});
            next = clock.nextFrameTime(kStart + pauses[pause].second) + offMs;
            ++pause;
            continue;
        }
        grabs << at;
        next += frameMs;
    }
    int g = 0;
    for (qint64 frame = 0; g < grabs.size(); ++frame) {
        int taken = 0;
        qint64 last = -1;
        while (g < grabs.size() && grabs[g] < clock.frameEnd(frame)) {
            last = grabs[g++];
            ++taken;
        }
        QVERIFY2(taken == 1, qPrintable(QStringLiteral("frame %1: %2 pictures").arg(frame).arg(taken)));
        // At its own time, within a millisecond of the grid.
        QVERIFY2(std::fabs(clock.framePosition(last) - double(frame) - offMs / frameMs) < 2 / frameMs,
                 qPrintable(QStringLiteral("frame %1: a picture at %2").arg(frame).arg(clock.framePosition(last))));
    }
}

QTEST_APPLESS_MAIN(TestTakeClock)
#include "test_takeclock.moc"
