// The recording engine on the real path: the X display's screen and the sound server's
// default source and speaker monitor, fed with known tones. Failures: test_capturefailures.
#include "AudioEndpoint.h"
#include "CaptureManager.h"
#include "CaptureVideo.h"
#include "MediaProbe.h"
#include "MonitorListener.h"
#include "PrintedOutput.h"
#include "PulseProcess.h"
#include "ScreenGeometry.h"
#include "ScreenGrabInput.h"
#include "TakeSupport.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {
const double kMicTone = 440;
const double kSpeakerTone = 1000;
const double kPauseTone = 3000;
// The beep played during a take (its length in seconds).
const double kPauseSeconds = 1.2;

} // namespace

class TestCaptureManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recordingHasTheFileParameters();
    void sourceTable_data();
    void sourceTable();
    void soundFromTheFirstFrame_data();
    void soundFromTheFirstFrame();
    void preparedSourcesStopWithoutATake();
    void pauseIsCutOut();
    void stopWhilePausedFinishesTheFile();

private:
    QString begin(CaptureManager *engine, Take *take, const QString &name);
    QString record(CaptureManager *engine, Take *take, const QString &name, int ms);
    QProcess *play(const QString &sink, const QString &wav);

    // A sound server of its own: the tones it plays are in no other test's takes, and no other
    // test's sinks come and go on it.
    PulseProcess m_pulse;
    TestAppDir m_appDir;
    QTemporaryDir m_dir;
    QList<QProcess *> m_players;
    QList<QProcess *> m_listeners;
};

QProcess *TestCaptureManager::play(const QString &sink, const QString &wav)
{
    auto *p = new QProcess(this);
    p->start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, wav});
    p->waitForStarted(3000);
    return p;
}

void TestCaptureManager::initTestCase()
{
    QVERIFY(m_pulse.startAsServer());
    // Without them the recording paths would go untested: a failure, not a skip.
    const QString missing = missingTestServers();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY(writeToneWav(m_dir.filePath("mic.wav"), kMicTone, 300));
    QVERIFY(writeToneWav(m_dir.filePath("spk.wav"), kSpeakerTone, 300));
    QVERIFY(writeToneWav(m_dir.filePath("pause.wav"), kPauseTone, kPauseSeconds));
    // The microphone and the speakers play their tones for the whole run.
    m_players << play(QStringLiteral("mic"), m_dir.filePath("mic.wav"));
    m_players << play(QStringLiteral("spk"), m_dir.filePath("spk.wav"));
    // Until both tones are heard.
    MonitorListener mic(QStringLiteral("mic.monitor")), speakers(QStringLiteral("spk.monitor"));
    QVERIFY(waitUntil([&] { return !mic.onsets().isEmpty() && !speakers.onsets().isEmpty(); }, 20000));
    m_listeners = listenToMonitors({QStringLiteral("mic.monitor"), QStringLiteral("spk.monitor")}, this);
    QVERIFY(!m_listeners.isEmpty());
}

void TestCaptureManager::cleanupTestCase()
{
    endProcesses(m_players);
    endProcesses(m_listeners);
}

void TestCaptureManager::init()
{
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 640, 360));
    useRealEndpoints(true, true);
    ScreenGrabInput::setOverride(QString(), QString());
}

void TestCaptureManager::cleanup()
{
    AudioEndpoint::setFactory(AudioEndpoint::Factory());
    ScreenGrabInput::setOverride(QString(), QString());
    ScreenGeometry::setScreenGeometryOverride(QRect());
}

QString TestCaptureManager::begin(CaptureManager *engine, Take *take, const QString &name)
{
    return beginTake(engine, take, m_dir.filePath(name), this);
}

QString TestCaptureManager::record(CaptureManager *engine, Take *take, const QString &name, int ms)
{
    const QString path = begin(engine, take, name);
    if (path.isEmpty())
        return path;
    QTest::qWait(ms);
    engine->stop();
    return path;
}

void TestCaptureManager::recordingHasTheFileParameters()
{
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    CaptureManager engine;
    Take take;
    // The error output of the take, kept apart: the encoder's statistics go to the daily log.
    const int logStart = appLog(m_appDir.path()).size();
    PrintedOutput printed;
    QVERIFY(printed.begin());
    const QString path = record(&engine, &take, "full.mp4", 3000);
    printed.end();
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished, QStringList{path});
    QCOMPARE(engine.sourceFlags(), 7);
    // Neither the encoders' statistics nor the take's own count of its frames is printed.
    const QString shown = printed.holding({QStringLiteral("kb/s"), QStringLiteral("frames, ")});
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    const QByteArray logged = appLog(m_appDir.path()).mid(logStart);
    QVERIFY2(logged.contains("kb/s"), logged.right(2000).constData());
    QVERIFY2(logged.contains("frames, "), logged.right(2000).constData());

    const MediaProbe p = MediaProbe::read(path, true);
    QVERIFY(p.opened);
    QCOMPARE(p.streams, 2);
    QCOMPARE(p.videoCodec, QStringLiteral("h264"));
    QCOMPARE(p.width, 1920);
    QCOMPARE(p.height, 1080);
    QCOMPARE(p.timeBaseNum, 1);
    QCOMPARE(p.timeBaseDen, 15);
    QCOMPARE(p.frameRate, 15.0);
    QCOMPARE(p.pixelFormat, QStringLiteral("yuv420p"));
    QVERIFY2(p.videoFrames >= 30, qPrintable(QString::number(p.videoFrames)));
    QVERIFY(p.maxKeyDistance > 0 && p.maxKeyDistance <= 12);
    QCOMPARE(p.audioCodec, QStringLiteral("aac"));
    QCOMPARE(p.sampleRate, 44100);
    QCOMPARE(p.channels, 2);
    QCOMPARE(p.sampleFormat, QStringLiteral("fltp"));
    // Sound and picture cover the same time.
    QVERIFY2(qAbs(p.videoSeconds - p.audioSeconds) < 0.2,
             qPrintable(QStringLiteral("%1 %2").arg(p.videoSeconds).arg(p.audioSeconds)));
    // Both tones are in the mix.
    QVERIFY(p.toneAmplitude(kMicTone, 22050) > 0.05);
    QVERIFY(p.toneAmplitude(kSpeakerTone, 22050) > 0.05);
}

void TestCaptureManager::sourceTable_data()
{
    QTest::addColumn<bool>("mic");
    QTest::addColumn<bool>("speaker");
    QTest::newRow("none") << false << false;
    QTest::newRow("microphone") << true << false;
    QTest::newRow("speaker") << false << true;
    QTest::newRow("both") << true << true;
}

void TestCaptureManager::sourceTable()
{
    QFETCH(bool, mic);
    QFETCH(bool, speaker);
    useRealEndpoints(mic, speaker);
    CaptureManager engine;
    Take take;
    const QString path = record(&engine, &take, QStringLiteral("table_%1%2.mp4").arg(mic).arg(speaker), 1500);
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished.size(), 1);
    QCOMPARE(engine.sourceFlags(), 1 | (mic ? 2 : 0) | (speaker ? 4 : 0));

    const MediaProbe p = MediaProbe::read(path, true);
    QVERIFY(p.opened);
    QVERIFY(p.hasVideo);
    QVERIFY(p.videoFrames > 0);
    QCOMPARE(p.hasAudio, mic || speaker);
    QCOMPARE(p.streams, (mic || speaker) ? 2 : 1);
    if (p.hasAudio) {
        QCOMPARE(p.channels, 2);
        QCOMPARE(p.toneAmplitude(kMicTone, 22050) > 0.05, mic);
        QCOMPARE(p.toneAmplitude(kSpeakerTone, 22050) > 0.05, speaker);
    }
}

void TestCaptureManager::soundFromTheFirstFrame_data()
{
    QTest::addColumn<bool>("mic");
    QTest::addColumn<bool>("speaker");
    QTest::newRow("microphone") << true << false;
    QTest::newRow("speaker") << false << true;
    QTest::newRow("both") << true << true;
}

// The sources start with the countdown, the take's clock at its end: sound that plays from
// before the countdown is in the file from its first frame, and a beep 0.2 s after the
// countdown's end is in it at its time.
void TestCaptureManager::soundFromTheFirstFrame()
{
    QFETCH(bool, mic);
    QFETCH(bool, speaker);
    useRealEndpoints(mic, speaker);
    // Without other listeners the sound server starts a capture stream slowly, as with a
    // sound card.
    endProcesses(m_listeners);
    m_listeners.clear();
    const auto listenAgain = qScopeGuard([this] {
        m_listeners = listenToMonitors({QStringLiteral("mic.monitor"), QStringLiteral("spk.monitor")}, this);
    });
    // Long enough for the sinks to go back to their idle blocks (the take's scene, not a wait
    // for work).
    QTest::qWait(2500);
    CaptureManager engine;
    Take take;
    take.watch(&engine, this);
    engine.setFileName(m_dir.filePath(QStringLiteral("early_%1%2.mp4").arg(mic).arg(speaker)));
    QVERIFY(engine.prepare());
    QTest::qWait(3000);
    QVERIFY(engine.start());
    const qint64 start = engine.clockStart();
    QTest::qWait(int(qMax<qint64>(0, start + 200 - QDateTime::currentMSecsSinceEpoch())));
    const qint64 beepAt = QDateTime::currentMSecsSinceEpoch();
    QProcess *beep = play(mic ? QStringLiteral("mic") : QStringLiteral("spk"), m_dir.filePath("pause.wav"));
    // The take ends once the beep has played (however long the player took to start), and a
    // moment after it for the sound on its way.
    QVERIFY(beep->waitForFinished(15000));
    QTest::qWait(300);
    QVERIFY(engine.stop());
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished.size(), 1);

    const MediaProbe p = MediaProbe::read(take.finished.first(), true);
    QVERIFY(p.opened);
    QVERIFY(std::fabs(p.audioStart) < 0.001);
    // The first 50 ms already hold the tones.
    const qint64 window = 2205;
    if (mic)
        QVERIFY2(p.toneAmplitude(kMicTone, 0, window) > 0.05,
                 qPrintable(QString::number(p.toneAmplitude(kMicTone, 0, window))));
    if (speaker)
        QVERIFY2(p.toneAmplitude(kSpeakerTone, 0, window) > 0.05,
                 qPrintable(QString::number(p.toneAmplitude(kSpeakerTone, 0, window))));
    // The beep, not before it was played.
    const qint64 played = (beepAt - start) * 441 / 10;
    QVERIFY2(p.toneAmplitude(kPauseTone, 0, played) < 0.01,
             qPrintable(QString::number(p.toneAmplitude(kPauseTone, 0, played))));
    // Heard after it was played: the loudest stretch of its length (a player slow to start
    // leaves silence before it, which an average over the rest of the take would count).
    const qint64 beepLength = qint64(kPauseSeconds * 44100);
    double heard = 0;
    for (qint64 from = played; from + beepLength <= p.mono.size(); from += 4410)
        heard = qMax(heard, p.toneAmplitude(kPauseTone, from, from + beepLength));
    QVERIFY2(heard > 0.05, qPrintable(QString::number(heard)));
}

// Sources started for a countdown that is cancelled stop again; the next take starts as usual.
void TestCaptureManager::preparedSourcesStopWithoutATake()
{
    CaptureManager engine;
    Take take;
    take.watch(&engine, this);
    engine.setFileName(m_dir.filePath(QStringLiteral("cancelled.mp4")));
    QVERIFY(engine.prepare());
    QCOMPARE(engine.sourceFlags(), 7);
    QVERIFY(waitUntil([&] { return engine.screenSource()->isRunning(); }, 5000));
    QVERIFY(engine.stop());
    QVERIFY(!engine.screenSource()->isRunning());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("cancelled.mp4"))));
    QCOMPARE(take.finished, QStringList());
    const QString path = record(&engine, nullptr, "afterwards.mp4", 1000);
    QCOMPARE(take.finished, QStringList{path});
    QVERIFY(MediaProbe::read(path).videoFrames > 0);
}

void TestCaptureManager::pauseIsCutOut()
{
    useRealEndpoints(true, false);
    CaptureManager engine;
    Take take;
    const QString path = begin(&engine, &take, "pause.mp4");
    QVERIFY(!path.isEmpty());
    QTest::qWait(1500);
    engine.pause(true);
    QElapsedTimer paused;
    paused.start();
    // A sound that plays only while paused must not reach the file.
    QTest::qWait(300);
    QProcess *p = play(QStringLiteral("mic"), m_dir.filePath("pause.wav"));
    QVERIFY(p->waitForFinished(5000));
    QTest::qWait(qMax<qint64>(300, 2500 - paused.elapsed()));
    engine.pause(false);
    QTest::qWait(1500);
    // No burst of pictures after the pause (a burst fills the pool and drops pictures).
    const int dropped = engine.screenSource()->droppedFrames();
    QVERIFY(engine.stop());
    QVERIFY2(dropped < 5, qPrintable(QString::number(dropped)));
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished, QStringList{path});

    const MediaProbe probe = MediaProbe::read(path, true);
    QVERIFY(probe.opened);
    // About 3 s recorded, not 5.5 s; the two parts join without a gap.
    QVERIFY2(probe.videoSeconds > 2.4 && probe.videoSeconds < 4.0, qPrintable(QString::number(probe.videoSeconds)));
    QVERIFY2(qAbs(probe.videoSeconds - probe.audioSeconds) < 0.2,
             qPrintable(QStringLiteral("%1 %2").arg(probe.videoSeconds).arg(probe.audioSeconds)));
    // (The tone's phase jumps at the join: measured before it.)
    QVERIFY(probe.toneAmplitude(kMicTone, 11025, 44100) > 0.1);
    QVERIFY2(probe.toneAmplitude(kPauseTone) < 0.01, qPrintable(QString::number(probe.toneAmplitude(kPauseTone))));
}

void TestCaptureManager::stopWhilePausedFinishesTheFile()
{
    CaptureManager engine;
    Take take;
    QElapsedTimer recording;
    recording.start();
    const QString path = begin(&engine, &take, "stoppaused.mp4");
    QVERIFY(!path.isEmpty());
    QTest::qWait(1500);
    engine.pause(true);
    const double recorded = recording.elapsed() / 1000.0;
    QElapsedTimer paused;
    paused.start();
    // The pause, and a sound played during it, stay out of the file.
    QTest::qWait(300);
    QProcess *player = play(QStringLiteral("mic"), m_dir.filePath("pause.wav"));
    QVERIFY(player->waitForFinished(5000));
    QTest::qWait(qMax<qint64>(200, 1800 - paused.elapsed()));
    QElapsedTimer t;
    t.start();
    QVERIFY(engine.stop());
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(take.finished, QStringList{path});
    const MediaProbe p = MediaProbe::read(path, true);
    QVERIFY(p.opened);
    QVERIFY(p.videoFrames > 0);
    QVERIFY(p.hasAudio);
    // The file ends where the pause began (about 1.5 s), not at the stop (about 3.3 s).
    const QString times = QStringLiteral("video %1 s, audio %2 s, recorded %3 s, paused %4 s")
                              .arg(p.videoSeconds)
                              .arg(p.audioSeconds)
                              .arg(recorded)
                              .arg(paused.elapsed() / 1000.0);
    QVERIFY2(p.audioSeconds > 0.5, qPrintable(times));
    QVERIFY2(p.videoSeconds < recorded + 0.5 && p.audioSeconds < recorded + 0.5, qPrintable(times));
    QVERIFY(p.toneAmplitude(kMicTone) > 0.05);
    QVERIFY2(p.toneAmplitude(kPauseTone) < 0.01, qPrintable(QString::number(p.toneAmplitude(kPauseTone))));
    // The engine records again after a stop.
    QVERIFY(!engine.stop());
    const QString again = record(&engine, nullptr, "again.mp4", 1000);
    QCOMPARE(take.finished.size(), 2);
    QVERIFY(MediaProbe::read(again).videoFrames > 0);
}

QTEST_GUILESS_MAIN(TestCaptureManager)
#include "test_capturemanager.moc"
