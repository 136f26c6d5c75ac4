// The audio source and the engine's timing with scripted endpoints, faster than real time.
#include "CaptureAudio.h"
#include "CaptureManager.h"
#include "CaptureVideo.h"
#include "FakeAudioEndpoint.h"
#include "MediaProbe.h"
#include "SampleConverter.h"
#include "ScreenGeometry.h"
#include "ScreenGrabInput.h"
#include "TakeRecovery.h"
#include "TakeSupport.h"
#include "TestSupport.h"
#include "XvfbProcess.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <limits>
#include <sched.h>
#include <signal.h>
#include <thread>
#include <vector>

class TestCaptureFake : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void deviceFormats_data();
    void deviceFormats();
    void conversionKeepsEverySample_data();
    void conversionKeepsEverySample();

    void silenceOnlyForUncoveredTime_data();
    void silenceOnlyForUncoveredTime();
    void lostDevice_data();
    void lostDevice();
    void pauseCutsTheSoundAtItsTimes();
    void stopBeforeOpen();
    void screenSourceHandsOutPictures();
    void quitWhileRecordingFinishesTheFile_data();
    void quitWhileRecordingFinishesTheFile();
    void takeBeingRecordedIsNotRecovered();
    void takeRecoveryOpensOnlyFiles();
    void bothSourcesLandAtTheirCaptureTimes();
    void lateSoundHoldsUpNoPicture();
    void stalledSoundHoldsUpNoPicture();
    void clockStartsWithAPictureOfTheStart();
    void screensOfEveryDepthAreRecorded_data();
    void screensOfEveryDepthAreRecorded();
    void clockStartsWhenAskedHoweverLongTheSetUp();
    void fullPoolLosesSinglePictures();
    void grabsKeepTheirTimesOnABusyCore();

private:
    TestAppDir m_appDir;
};

namespace {
// Endpoints of both types over the given shared states.
void useFakes(FakeAudioEndpoint::Shared *mic, FakeAudioEndpoint::Shared *speaker, qint64 frames,
              bool deliversSilence = true, int bufferFrames = 480)
{
    AudioEndpoint::setFactory([=](int type) -> std::unique_ptr<AudioEndpoint> {
        FakeAudioEndpoint::Shared *shared = type == 1 ? mic : type == 2 ? speaker : nullptr;
        if (!shared)
            return nullptr;
        auto e = std::make_unique<FakeAudioEndpoint>(shared, frames, type == 1 ? 440.0 : 1000.0, bufferFrames);
        e->setDeliversSilence(deliversSilence);
        return e;
    });
}
// A small screen in real time and an hour of microphone sound.
void useSmallScreenAndMicrophone(FakeAudioEndpoint::Shared *mic)
{
    useFakes(mic, nullptr, 48000LL * 3600);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 64, 48));
    ScreenGrabInput::setOverride(QStringLiteral("lavfi"), QStringLiteral("testsrc2=s=64x48:r=15,realtime"));
}
// Every frame of a take that lasted took ms had its picture, and the sound lasts as long as
// the pictures.
void verifyPicturesWentOn(const CaptureManager &engine, const QString &path, qint64 took)
{
    QVERIFY2(engine.lostFrames() <= 1, qPrintable(QString::number(engine.lostFrames())));
    const MediaProbe p = MediaProbe::read(path);
    QVERIFY(p.opened);
    QVERIFY2(p.videoFrames >= took * 15 / 1000 - 3,
             qPrintable(QStringLiteral("%1 frames in %2 ms").arg(p.videoFrames).arg(took)));
    QVERIFY2(qAbs(p.audioSamples - qint64(p.videoFrames) * 2940) <= 2940,
             qPrintable(QStringLiteral("%1 samples, %2 frames").arg(p.audioSamples).arg(p.videoFrames)));
}
// The pictures queued in a stopped screen source, taken one by one, oldest first: their grab
// times; *gaps gets the times between them and the result is the longest.
qint64 takeEveryPicture(CaptureVideo *video, QVector<qint64> *times, QString *gaps)
{
    takeEveryQueuedPicture(video, [times](const CapturedFrame &f) { *times << f.msecsSinceEpoch; });
    QStringList list;
    qint64 longest = 0;
    for (int i = 1; i < times->size(); ++i) {
        list << QString::number(times->at(i) - times->at(i - 1));
        longest = qMax(longest, times->at(i) - times->at(i - 1));
    }
    *gaps = list.join(QLatin1Char(' '));
    return longest;
}
} // namespace

void TestCaptureFake::cleanup()
{
    AudioEndpoint::setFactory(AudioEndpoint::Factory());
    ScreenGrabInput::setOverride(QString(), QString());
    ScreenGeometry::setScreenGeometryOverride(QRect());
}

void TestCaptureFake::deviceFormats_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("expected");
    QTest::newRow("float") << 3 << 32 << 0 << int(AV_SAMPLE_FMT_FLT);
    QTest::newRow("pcm 16") << 1 << 16 << 0 << int(AV_SAMPLE_FMT_S16);
    QTest::newRow("pcm 32") << 1 << 32 << 0 << int(AV_SAMPLE_FMT_S32);
    QTest::newRow("pcm 24") << 1 << 24 << 0 << int(AV_SAMPLE_FMT_NONE);
    QTest::newRow("extensible float") << 0xFFFE << 32 << 3 << int(AV_SAMPLE_FMT_FLT);
    QTest::newRow("extensible pcm 16") << 0xFFFE << 16 << 1 << int(AV_SAMPLE_FMT_S16);
    QTest::newRow("extensible other") << 0xFFFE << 16 << 0 << int(AV_SAMPLE_FMT_NONE);
    QTest::newRow("a-law") << 6 << 8 << 0 << int(AV_SAMPLE_FMT_U8);
    QTest::newRow("mu-law") << 7 << 8 << 0 << int(AV_SAMPLE_FMT_U8);
    QTest::newRow("other tag") << 2 << 16 << 0 << int(AV_SAMPLE_FMT_NONE);
}

void TestCaptureFake::deviceFormats()
{
    QFETCH(int, tag);
    QFETCH(int, bits);
    QFETCH(int, sub);
    QFETCH(int, expected);
    WaveFormat f;
    f.formatTag = tag;
    f.bitsPerSample = bits;
    f.subFormat = sub;
    QCOMPARE(SampleConverter::inputFormat(f), expected);
}

void TestCaptureFake::conversionKeepsEverySample_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("packetFrames");
    QTest::newRow("mono 16-bit 48 kHz, odd packets") << 1 << 48000 << 999;
    QTest::newRow("six channels 48 kHz") << 6 << 48000 << 4800;
    QTest::newRow("stereo 44.1 kHz") << 2 << 44100 << 441;
}

void TestCaptureFake::conversionKeepsEverySample()
{
    // Ten seconds of device sound, in packets of any size, give ten seconds of encoder samples.
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, packetFrames);
    OutputStream path;
    AVChannelLayout in, out = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_default(&in, channels);
    QCOMPARE(swr_alloc_set_opts2(avInOut(path.resampler), &out, AV_SAMPLE_FMT_FLTP, 44100, &in, AV_SAMPLE_FMT_S16, rate,
                                 0, nullptr),
             0);
    QCOMPARE(swr_init(path.resampler.get()), 0);
    path.fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4096));
    QVector<qint16> packet(packetFrames * channels, 1000);
    const qint64 total = qint64(rate) * 10;
    for (qint64 done = 0; done < total; done += packetFrames) {
        const int n = int(qMin<qint64>(packetFrames, total - done));
        SampleConverter::appendConverted(&path, reinterpret_cast<const uint8_t *>(packet.constData()), n);
    }
    SampleConverter::appendConverted(&path, nullptr, 0);
    QVERIFY2(qAbs(av_audio_fifo_size(path.fifo.get()) - 441000) <= 1,
             qPrintable(QString::number(av_audio_fifo_size(path.fifo.get()))));
}

void TestCaptureFake::silenceOnlyForUncoveredTime_data()
{
    QTest::addColumn<bool>("deliversSilence");
    QTest::newRow("loopback of nothing") << false;
    QTest::newRow("device that delivers its own silence") << true;
}

void TestCaptureFake::silenceOnlyForUncoveredTime()
{
    // A device whose buffer holds 100 ms and that delivers nothing at all.
    QFETCH(bool, deliversSilence);
    FakeAudioEndpoint::Shared shared;
    useFakes(nullptr, &shared, 0, deliversSilence, 4800);
    CaptureAudio source;
    source.setType(AudioSourceType::Speaker);
    QVERIFY(source.open());
    // The source's own reference time lies between these two.
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(source.start());
    QVERIFY(waitUntil([&] { return source.isRunning(); }, 2000));
    const qint64 running = QDateTime::currentMSecsSinceEpoch();
    // Each packet with the time it was seen to be queued (at the latest).
    QList<QPair<AudioPacket, qint64>> packets;
    qint64 frames = 0;
    auto take = [&] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (AudioPacket p = source.takePacket(); !p.isEmpty(); p = source.takePacket()) {
            frames += p.bytes.size() / 8;
            packets << qMakePair(p, now);
        }
    };
    if (deliversSilence) {
        QTest::qWait(600);
        take();
        QVERIFY(source.stop());
        QCOMPARE(frames, 0);
        return;
    }
    // 600 ms of silence, however long a loaded machine takes to queue it.
    QVERIFY(waitUntil(
        [&] {
            take();
            return frames >= 600 * 48;
        },
        10000));
    QVERIFY(source.stop());
    // Half-buffer packets of zeros (50 ms), each stamped with the time its first frame stands
    // for: the silence follows on without a gap or an overlap from the source's reference
    // time, and never covers time that had not passed when it was queued.
    const qint64 first = packets.first().first.msecsSinceEpoch;
    QVERIFY2(first >= started && first <= running,
             qPrintable(QStringLiteral("%1 %2 %3").arg(started).arg(first).arg(running)));
    qint64 covered = 0;
    for (const auto &entry : qAsConst(packets)) {
        const AudioPacket &p = entry.first;
        QCOMPARE(p.bytes.size(), 2400 * 8);
        QCOMPARE(p.bytes.count('\0'), p.bytes.size());
        QVERIFY2(qAbs(p.msecsSinceEpoch - (first + covered / 48)) <= 1,
                 qPrintable(
                     QStringLiteral("%1 frames before a packet at %2 ms").arg(covered).arg(p.msecsSinceEpoch - first)));
        covered += p.bytes.size() / 8;
        QVERIFY2(p.msecsSinceEpoch + 50 <= entry.second + 1,
                 qPrintable(QStringLiteral("a packet up to %1 ms taken at %2 ms")
                                .arg(p.msecsSinceEpoch + 50 - started)
                                .arg(entry.second - started)));
    }
    const qint64 least = (packets.last().second - running) * 48 - 2 * 2400;
    QVERIFY2(covered >= least, qPrintable(QStringLiteral("%1 frames, at least %2").arg(covered).arg(least)));
}

void TestCaptureFake::lostDevice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("goesOn");
    QTest::newRow("microphone") << 1 << false;
    QTest::newRow("speaker") << 2 << true;
}

void TestCaptureFake::lostDevice()
{
    QFETCH(int, type);
    QFETCH(bool, goesOn);
    FakeAudioEndpoint::Shared shared;
    useFakes(&shared, &shared, 48000 * 100);
    CaptureAudio source;
    int reports = 0;
    connect(&source, &CaptureAudio::sig_deviceInvalidated, this, [&] { ++reports; });
    source.setType(AudioSourceType(type));
    QVERIFY(source.open());
    QVERIFY(source.start());
    QVERIFY(waitUntil([&] { return source.packetCount() > 0; }, 2000));
    shared.lose = true;
    QVERIFY(waitUntil([&] { return reports > 0; }, 2000));
    const int kept = source.packetCount();
    QTest::qWait(200);
    QCOMPARE(reports, 1);
    QCOMPARE(source.isRunning(), goesOn);
    // The packets from before the loss stay; the speakers' place is filled with silence.
    QVERIFY(kept > 0);
    if (goesOn)
        QVERIFY(source.packetCount() > kept);
    else
        QCOMPARE(source.packetCount(), kept);
    QVERIFY(source.stop());
}

void TestCaptureFake::pauseCutsTheSoundAtItsTimes()
{
    // A device that captures in real time and hands each 100 ms packet over 60 ms after its
    // end: the sound of a pause is left out from the instant of the pause to that of the
    // resume, each packet cut there, and nothing else (the sound still on its way at the pause
    // and the sound of the resume's first instants stay).
    FakeAudioEndpoint::Shared shared;
    useFakes(&shared, nullptr, 48000LL * 3600);
    CaptureAudio source;
    source.setType(AudioSourceType::Microphone);
    QVERIFY(source.open());
    shared.go = false;
    QVERIFY(source.start());
    QVERIFY(waitUntil([&] { return source.isRunning(); }, 5000));
    shared.latencyMs = 160;
    shared.capturedFrom = QDateTime::currentMSecsSinceEpoch();
    shared.go = true;
    QList<AudioPacket> packets;
    auto take = [&] {
        for (AudioPacket p = source.takePacket(); !p.isEmpty(); p = source.takePacket())
            packets << p;
        return false;
    };
    QVERIFY(waitUntil([&] { return take() || !packets.isEmpty(); }, 5000));
    QTest::qWait(55); // within a packet
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    source.beginPause(from);
    QTest::qWait(430);
    const qint64 to = QDateTime::currentMSecsSinceEpoch();
    source.endPause(to);
    // Until the sound from well after the resume is in.
    QVERIFY(waitUntil(
        [&] {
            take();
            return !packets.isEmpty() && packets.last().msecsSinceEpoch > to + 400;
        },
        10000));
    QVERIFY(source.stop());
    take();

    // Every frame's capture time, in order: up to the pause, then from the resume on, without
    // a gap, each side to the millisecond.
    qint64 before = 0, after = 0, expected = shared.capturedFrom;
    qint64 lastBefore = -1, firstAfter = -1;
    for (const AudioPacket &p : qAsConst(packets)) {
        const qint64 frames = p.bytes.size() / 8;
        QVERIFY2(qAbs(p.msecsSinceEpoch - expected) <= 1 || (expected < to && p.msecsSinceEpoch >= to),
                 qPrintable(QStringLiteral("a packet at %1 ms where %2 ms was due (pause %3 - %4)")
                                .arg(p.msecsSinceEpoch - shared.capturedFrom)
                                .arg(expected - shared.capturedFrom)
                                .arg(from - shared.capturedFrom)
                                .arg(to - shared.capturedFrom)));
        const qint64 end = p.msecsSinceEpoch + frames / 48;
        if (p.msecsSinceEpoch < from) {
            before += frames;
            lastBefore = end;
        } else {
            QVERIFY2(p.msecsSinceEpoch >= to, qPrintable(QString::number(p.msecsSinceEpoch - from)));
            if (firstAfter < 0)
                firstAfter = p.msecsSinceEpoch;
            after += frames;
        }
        expected = end;
    }
    QVERIFY2(qAbs(lastBefore - from) <= 1, qPrintable(QString::number(lastBefore - from)));
    QVERIFY2(qAbs(firstAfter - to) <= 1, qPrintable(QString::number(firstAfter - to)));
    QVERIFY2(qAbs(before - (from - shared.capturedFrom) * 48) <= 48, qPrintable(QString::number(before)));
    QVERIFY(after > 400 * 48);
}

void TestCaptureFake::stopBeforeOpen()
{
    CaptureAudio source;
    QVERIFY(!source.stop());
    AudioEndpoint::setFactory([](int) { return std::unique_ptr<AudioEndpoint>(); });
    source.setType(AudioSourceType::Microphone);
    QVERIFY(!source.open());
    CaptureManager engine;
    QVERIFY(!engine.stop());
    engine.pause(true); // nothing to pause
}

void TestCaptureFake::screenSourceHandsOutPictures()
{
    // A picture source of 60 pictures a second, which the engine does not take: the pool is
    // full within a quarter of a second and drops the pictures after.
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 64, 48));
    ScreenGrabInput::setOverride(QStringLiteral("lavfi"), QStringLiteral("testsrc2=s=64x48:r=60,realtime"));
    CaptureVideo video;
    video.releaseBuffers(); // nothing built yet: nothing to free
    QVERIFY(video.open());
    QVERIFY(video.start());
    const bool full =
        waitUntil([&] { return video.frameCount() == CaptureVideo::kPoolSize && video.droppedFrames() > 0; }, 5000);
    QVERIFY2(full,
             qPrintable(
                 QStringLiteral("%1 %2 %3").arg(video.frameCount()).arg(video.droppedFrames()).arg(video.isRunning())));
    QCOMPARE(video.pixelFormat(), int(AV_PIX_FMT_YUV420P)); // the encoder's format
    const int bytes = 64 * 48 * 3 / 2;

    // Nothing grabbed before the time asked for: nothing, and nothing given back.
    int superseded = 0;
    QVERIFY(video.takeFrame(0, &superseded).isEmpty());
    QCOMPARE(superseded, 0);
    QCOMPARE(video.frameCount(), CaptureVideo::kPoolSize);

    // The newest picture grabbed before the time asked for; the older ones are given back.
    const qint64 newest = video.newestTime();
    CapturedFrame f = video.takeFrame(newest, &superseded);
    QVERIFY(f.bufferIndex >= 0);
    QCOMPARE(f.size, bytes);
    QVERIFY(f.msecsSinceEpoch < newest);
    QCOMPARE(superseded, CaptureVideo::kPoolSize - 2);
    video.releaseFrame(f.bufferIndex);
    video.releaseFrame(-1); // not a pool slot: ignored
    video.releaseFrame(99);
    // The buffers given back take new pictures, grabbed later.
    QVERIFY(waitUntil([&] { return video.frameCount() == CaptureVideo::kPoolSize; }, 5000));
    QVERIFY(video.newestTime() > newest);
    // Cleared, the queue gives its buffers back too.
    video.clearFrames();
    QCOMPARE(video.frameCount(), 0);
    QVERIFY(waitUntil([&] { return video.frameCount() == CaptureVideo::kPoolSize; }, 5000));

    // After the stop the queued pictures stay to be taken.
    QVERIFY(video.stop());
    const int queued = video.frameCount();
    QVERIFY(queued > 1);
    superseded = 0;
    f = video.takeFrame(std::numeric_limits<qint64>::max(), &superseded);
    QVERIFY(f.bufferIndex >= 0);
    QCOMPARE(superseded, queued - 1);
    video.releaseFrame(f.bufferIndex);
    QVERIFY(video.takeFrame(std::numeric_limits<qint64>::max(), &superseded).isEmpty());
    QCOMPARE(video.newestTime(), -1);
    video.releaseBuffers();
}

void TestCaptureFake::quitWhileRecordingFinishesTheFile_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("the program quits") << false;
    QTest::newRow("the engine is destroyed") << true;
}

void TestCaptureFake::quitWhileRecordingFinishesTheFile()
{
    QFETCH(bool, destroy);
    FakeAudioEndpoint::Shared mic;
    useSmallScreenAndMicrophone(&mic);
    QTemporaryDir dir;
    const QString path = dir.filePath("quit.mp4");
    auto *engine = new CaptureManager();
    QStringList finished;
    connect(engine, &CaptureManager::sig_captureFinished, this, [&](const QString &n) { finished << n; });
    engine->setFileName(path);
    QVERIFY(engine->start());
    QTest::qWait(1000);
    if (destroy) {
        delete engine;
        engine = nullptr;
    } else {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
    }
    QCOMPARE(finished, QStringList{path});
    const MediaProbe p = MediaProbe::read(path);
    QVERIFY(p.opened);
    QVERIFY(p.videoFrames > 0);
    QVERIFY(p.hasAudio);
    delete engine;
}

void TestCaptureFake::takeBeingRecordedIsNotRecovered()
{
    // Another run of the program (another user's, on a shared folder) looks for unfinished
    // takes while this one records.
    FakeAudioEndpoint::Shared mic;
    useSmallScreenAndMicrophone(&mic);
    QTemporaryDir dir;
    const QString path = dir.filePath("recording.mp4");
    CaptureManager engine;
    QStringList finished;
    connect(&engine, &CaptureManager::sig_captureFinished, this, [&](const QString &n) { finished << n; });
    engine.setFileName(path);
    QVERIFY(engine.start());
    QTest::qWait(1000);
    QVERIFY(QFile::exists(TakeRecovery::partialPath(path)));
    QCOMPARE(TakeRecovery::interruptedTakes(dir.path()), QStringList());
    QVERIFY(!TakeRecovery::recover(path));
    QVERIFY(QFile::exists(TakeRecovery::partialPath(path)));
    QVERIFY(engine.stop());
    // The take finishes as the ordinary file, nothing of it left behind.
    QCOMPARE(finished, QStringList{path});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"recording.mp4"});
    const MediaProbe p = MediaProbe::read(path);
    QVERIFY(p.opened);
    QVERIFY(p.videoFrames >= 10);
    QCOMPARE(p.timeBaseDen, 15);
}

// FIFOs in the place of a take or of its lock file (found when the program looks for
// unfinished takes at start): nothing waits for their writer, and they are left as they are.
void TestCaptureFake::takeRecoveryOpensOnlyFiles()
{
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked.mp4");
    QVERIFY(writeFile(TakeRecovery::partialPath(locked), "part"));
    FifoTrap lock(TakeRecovery::partialPath(locked) + ".lock");
    const QString take = dir.filePath("take.mp4");
    QVERIFY(writeFile(TakeRecovery::partialPath(take), "part"));
    FifoTrap fifo(take);
    QVERIFY(lock.made() && fifo.made());

    QCOMPARE(TakeRecovery::interruptedTakes(dir.path()), QStringList{take});
    QVERIFY(!TakeRecovery::recover(take));
    QVERIFY(!lock.released());
    QVERIFY(!fifo.released());
    QVERIFY(QFileInfo::exists(take));
    QVERIFY(QFileInfo::exists(TakeRecovery::partialPath(take)));
}

void TestCaptureFake::bothSourcesLandAtTheirCaptureTimes()
{
    // The speakers' sound captured from before the clock's start, handed over 100 ms after
    // its capture; the microphone's only from 1.5 s into the take, handed over 0.7 s late
    // (a sound server that starts a stream slowly): in the mix each lies at its capture time.
    FakeAudioEndpoint::Shared mic, speaker;
    useFakes(&mic, &speaker, 48000LL * 3600);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 64, 48));
    ScreenGrabInput::setOverride(QStringLiteral("lavfi"), QStringLiteral("testsrc2=s=64x48:r=15,realtime"));
    QTemporaryDir dir;
    const QString path = dir.filePath("mix.mp4");
    CaptureManager engine;
    engine.setFileName(path);
    mic.go = false;
    speaker.go = false;
    QVERIFY(engine.start());
    const qint64 start = engine.clockStart();
    speaker.latencyMs = 100;
    speaker.capturedFrom = start - 500;
    mic.latencyMs = 700;
    mic.capturedFrom = start + 1500;
    speaker.go = true;
    mic.go = true;
    QTest::qWait(5000);
    QVERIFY(engine.stop());

    const MediaProbe p = MediaProbe::read(path, true);
    QVERIFY(p.opened);
    QVERIFY2(qAbs(p.audioSamples - qint64(p.videoFrames) * 2940) <= 2940,
             qPrintable(QStringLiteral("%1 samples, %2 frames").arg(p.audioSamples).arg(p.videoFrames)));
    // 50 ms windows: the speakers' 1 kHz from time 0, the microphone's 440 Hz from 1.5 s.
    const qint64 window = 2205;
    auto tone = [&](double frequency, double at) {
        const qint64 from = qint64(at * 44100);
        return p.toneAmplitude(frequency, from, from + window);
    };
    QVERIFY2(tone(1000, 0.0) > 0.05, qPrintable(QString::number(tone(1000, 0.0))));
    QVERIFY2(tone(440, 1.40) < 0.01, qPrintable(QString::number(tone(440, 1.40))));
    QVERIFY2(tone(440, 1.55) > 0.05, qPrintable(QString::number(tone(440, 1.55))));
    // The microphone's sound starts within 25 ms of its capture time.
    qint64 onset = -1;
    for (qint64 i = qint64(1.3 * 44100); i < qint64(1.8 * 44100) && onset < 0; i += 220) {
        if (p.toneAmplitude(440, i, i + 441) > 0.05)
            onset = i;
    }
    QVERIFY2(onset >= 0 && qAbs(onset - qint64(1.5 * 44100)) <= 25 * 441 / 10,
             qPrintable(QStringLiteral("the microphone starts at sample %1").arg(onset)));
}

void TestCaptureFake::lateSoundHoldsUpNoPicture()
{
    // A sound server that starts slowly: the sound captured from 1.2 s into the take on
    // reaches the program 0.6 s after its capture, while the screen goes on in real time.
    FakeAudioEndpoint::Shared mic;
    useSmallScreenAndMicrophone(&mic);
    QTemporaryDir dir;
    const QString path = dir.filePath("late.mp4");
    CaptureManager engine;
    engine.setFileName(path);
    mic.go = false;
    QVERIFY(engine.start());
    mic.latencyMs = 600;
    mic.capturedFrom = engine.clockStart() + 1200;
    mic.go = true;
    QTest::qWait(4000);
    const qint64 took = QDateTime::currentMSecsSinceEpoch() - engine.clockStart();
    QVERIFY(engine.stop());

    // Silence where the sound was still on its way at the stop.
    verifyPicturesWentOn(engine, path, took);
}

void TestCaptureFake::stalledSoundHoldsUpNoPicture()
{
    // The sound server stands still for two seconds in the middle of a take (its sound stops
    // in the middle of an encoder's frame), then hands over what it captured meanwhile; the
    // screen goes on in real time.
    FakeAudioEndpoint::Shared mic;
    useSmallScreenAndMicrophone(&mic);
    // Packets of 5 ms, as the sound server hands over a player's writes.
    AudioEndpoint::setFactory([&mic](int type) -> std::unique_ptr<AudioEndpoint> {
        if (type != 1)
            return nullptr;
        return std::make_unique<FakeAudioEndpoint>(&mic, 48000LL * 3600, 440.0, 480, 240);
    });
    QTemporaryDir dir;
    const QString path = dir.filePath("stalled.mp4");
    CaptureManager engine;
    engine.setFileName(path);
    mic.go = false;
    QVERIFY(engine.start());
    mic.capturedFrom = engine.clockStart();
    mic.go = true;
    QTest::qWait(1500);
    mic.go = false;
    QTest::qWait(2000);
    mic.go = true;
    QTest::qWait(1500);
    const qint64 took = QDateTime::currentMSecsSinceEpoch() - engine.clockStart();
    QVERIFY(engine.stop());

    verifyPicturesWentOn(engine, path, took);
}

void TestCaptureFake::clockStartsWithAPictureOfTheStart()
{
    // The X server stands still from just before the start until 400 ms after it (a machine
    // too busy to answer the grab): time 0 is a picture grabbed once the start was asked for,
    // not the last one grabbed before (the countdown still showed then).
    XvfbProcess xvfb;
    QVERIFY(xvfb.start(QStringLiteral("320x240x24")));
    FakeAudioEndpoint::Shared mic;
    useFakes(&mic, nullptr, 48000LL * 3600);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 320, 240));
    ScreenGrabInput::setOverride(QStringLiteral("x11grab"), xvfb.displayName() + QStringLiteral("+0,0"));
    QTemporaryDir dir;
    CaptureManager engine;
    engine.setFileName(dir.filePath("held.mp4"));
    QVERIFY(engine.prepare());
    QVERIFY(waitUntil([&] { return engine.screenSource()->newestTime() >= 0; }, kWorkTimeoutMs));
    const QString pid = QString::number(xvfb.pid());
    QProcess resume;
    resume.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; sleep 0.6; kill -CONT %1").arg(pid)});
    QVERIFY(resume.waitForStarted(5000));
    QTest::qWait(200);
    const qint64 asked = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(engine.start());
    const qint64 start = engine.clockStart();
    QVERIFY(resume.waitForFinished(10000));
    QVERIFY(engine.stop());
    QVERIFY2(start >= asked - 34, qPrintable(QStringLiteral("time 0 is %1 ms before the start").arg(asked - start)));
}

void TestCaptureFake::screensOfEveryDepthAreRecorded_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("24-bit colour in 32-bit pixels") << QStringLiteral("320x240x24");
    QTest::newRow("16-bit pixels") << QStringLiteral("320x240x16");
}

void TestCaptureFake::screensOfEveryDepthAreRecorded()
{
    // Whatever the depth of the X server's pixels, the take has the screen's pictures (most frames
    // a picture of their own; a busy machine may hold a grab up now and then).
    QFETCH(QString, screen);
    XvfbProcess xvfb;
    QVERIFY(xvfb.start(screen));
    FakeAudioEndpoint::Shared mic;
    useFakes(&mic, nullptr, 48000LL * 3600);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 320, 240));
    ScreenGrabInput::setOverride(QStringLiteral("x11grab"), xvfb.displayName() + QStringLiteral("+0,0"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("depth.mp4"));
    CaptureManager engine;
    engine.setFileName(path);
    QVERIFY(engine.prepare());
    QVERIFY(waitUntil([&] { return engine.screenSource()->newestTime() >= 0; }, kWorkTimeoutMs));
    QVERIFY(engine.start());
    QTest::qWait(1500);
    const qint64 took = QDateTime::currentMSecsSinceEpoch() - engine.clockStart();
    QVERIFY(engine.stop());
    const MediaProbe p = MediaProbe::read(path);
    QVERIFY(p.opened);
    QVERIFY2(p.videoFrames >= took * 15 / 1000 - 3,
             qPrintable(QStringLiteral("%1 frames in %2 ms").arg(p.videoFrames).arg(took)));
    QVERIFY2(engine.lostFrames() <= p.videoFrames / 2,
             qPrintable(QStringLiteral("%1 of %2 frames without a picture of their own")
                            .arg(engine.lostFrames())
                            .arg(p.videoFrames)));
}

void TestCaptureFake::clockStartsWhenAskedHoweverLongTheSetUp()
{
    // The countdown ends while the microphone still starts (a sound server slow to answer):
    // the set-up waits for it, time 0 is the picture grabbed when the start was asked for.
    FakeAudioEndpoint::Shared mic;
    useSmallScreenAndMicrophone(&mic);
    mic.startMs = 900;
    QTemporaryDir dir;
    CaptureManager engine;
    engine.setFileName(dir.filePath("slow.mp4"));
    QVERIFY(engine.prepare());
    QVERIFY(waitUntil([&] { return engine.screenSource()->newestTime() >= 0; }, kWorkTimeoutMs));
    const qint64 asked = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(engine.start());
    const qint64 returned = QDateTime::currentMSecsSinceEpoch();
    const qint64 start = engine.clockStart();
    QVERIFY(engine.stop());
    const QString times = QStringLiteral("time 0 %1 ms after the start was asked for, the start returned after %2 ms")
                              .arg(start - asked)
                              .arg(returned - asked);
    QVERIFY2(returned - asked >= 300, qPrintable(times));
    QVERIFY2(start >= asked - 34 && start <= asked + 67, qPrintable(times));
}

void TestCaptureFake::fullPoolLosesSinglePictures()
{
    // The engine takes no picture for a while after the pool is full (it is seconds behind):
    // the screen source keeps grabbing and gives up single queued pictures for the new ones,
    // spread over the queue: never two in a row, never the oldest (the engine takes it next).
    // Counted in pictures given up, not in time, so that a loaded machine waits no longer than
    // the pool can spread its losses.
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 64, 48));
    ScreenGrabInput::setOverride(QStringLiteral("lavfi"), QStringLiteral("testsrc2=s=64x48:r=15,realtime"));
    CaptureVideo video;
    QVERIFY(video.open());
    QVERIFY(video.start());
    QVERIFY(waitUntil([&] { return video.frameCount() == CaptureVideo::kPoolSize; }, 10000));
    const int givenUp = 6;
    QVERIFY(waitUntil([&] { return video.droppedFrames() >= givenUp; }, 10000));
    QVERIFY(video.stop());
    const int dropped = video.droppedFrames();

    QVector<qint64> times;
    QString gaps;
    const qint64 longest = takeEveryPicture(&video, &times, &gaps);
    QCOMPARE(times.size(), CaptureVideo::kPoolSize);
    QVERIFY2(longest < 167, qPrintable(QStringLiteral("gaps between the pictures: %1 ms").arg(gaps)));
    // The pictures given up lie within the queue: it still spans every picture grabbed since
    // its oldest.
    const double frameMs = 1000.0 / 15;
    const qint64 span = times.last() - times.first();
    QVERIFY2(
        span >= qint64((CaptureVideo::kPoolSize - 1 + dropped) * frameMs) - 2,
        qPrintable(QStringLiteral("%1 pictures given up, the queue spans %2 ms: %3").arg(dropped).arg(span).arg(gaps)));
    video.releaseBuffers();
}

namespace {
// Threads that never rest, on one processor with the thread that makes this and every thread
// it starts meanwhile; ended, and the processors given back, when it goes.
struct BusyProcessor
{
    cpu_set_t all;
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;

    explicit BusyProcessor(int threads)
    {
        sched_getaffinity(0, sizeof(all), &all);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof(one), &one);
        for (int i = 0; i < threads; ++i)
            busy.emplace_back([this] {
                volatile quint64 n = 0;
                while (!stop)
                    n = n + 1;
            });
    }
    ~BusyProcessor()
    {
        stop = true;
        for (std::thread &t : busy)
            t.join();
        sched_setaffinity(0, sizeof(all), &all);
    }
};
} // namespace

void TestCaptureFake::grabsKeepTheirTimesOnABusyCore()
{
    bool granted = false;
    std::thread probe([&granted] { granted = ScreenGrabInput::runAheadOfOtherWork(); });
    probe.join();
    if (!granted)
        QSKIP("the system lets no thread of this user run ahead of other work");
    // The screen source shares one processor with six threads that never rest (an encoder
    // and other programs on a busy machine): it still grabs at the frames' times, missing
    // single ones at most. Full-screen pictures: each grab copies 8 MB, as a screen grab does.
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    ScreenGrabInput::setOverride(QStringLiteral("lavfi"),
                                 QStringLiteral("color=c=gray:s=1920x1080:r=60,format=bgra,realtime"));
    CaptureVideo video;
    QVERIFY(video.open());
    bool full = false;
    {
        BusyProcessor processor(6);
        QVERIFY(video.start());
        // From its third picture on: the source's first grabs (the input's and the scaler's
        // set-up) come before any take, which starts once the countdown has the source running.
        full = waitUntil([&] { return video.frameCount() >= 3; }, 10000);
        video.clearFrames();
        full = full && waitUntil([&] { return video.frameCount() == CaptureVideo::kPoolSize; }, 10000);
        QVERIFY(video.stop());
    }
    QVERIFY(full);

    QVector<qint64> times;
    QString gaps;
    const qint64 longest = takeEveryPicture(&video, &times, &gaps);
    QCOMPARE(times.size(), CaptureVideo::kPoolSize);
    QVERIFY2(longest < 167, qPrintable(QStringLiteral("gaps between the grabs: %1 ms").arg(gaps)));
    video.releaseBuffers();
}

QTEST_GUILESS_MAIN(TestCaptureFake)
#include "test_capturefake.moc"
