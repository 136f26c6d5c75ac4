// The recording engine's failures on the real path: start failures, a full disk, a
// display that goes away and a sound device that goes away.
#include "AudioEndpoint.h"
#include "CaptureErrorText.h"
#include "CaptureManager.h"
#include "CaptureVideo.h"
#include "MediaProbe.h"
#include "PulseAudioEndpoint.h"
#include "PulseProcess.h"
#include "ScreenGeometry.h"
#include "ScreenGrabInput.h"
#include "TakeRecovery.h"
#include "TakeSupport.h"
#include "TestSupport.h"
#include "XvfbProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

class TestCaptureFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startFailures_data();
    void startFailures();
    void fileSizeLimitEndsTheTakeAndKeepsIt();
    void lostScreenEndsTheRecording();
    void lostDevice_data();
    void lostDevice();

private:
    QString begin(CaptureManager *engine, Take *take, const QString &name);

    // A sound server of its own: the sinks it loads and unloads change no other test's takes.
    PulseProcess m_pulse;
    TestAppDir m_appDir;
    QTemporaryDir m_dir;
};

void TestCaptureFailures::initTestCase()
{
    QVERIFY(m_pulse.startAsServer());
    // Without them the recording paths would go untested: a failure, not a skip.
    const QString missing = missingTestServers();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
}

void TestCaptureFailures::init()
{
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 640, 360));
    useRealEndpoints(true, true);
    ScreenGrabInput::setOverride(QString(), QString());
}

void TestCaptureFailures::cleanup()
{
    AudioEndpoint::setFactory(AudioEndpoint::Factory());
    ScreenGrabInput::setOverride(QString(), QString());
    ScreenGeometry::setScreenGeometryOverride(QRect());
}

QString TestCaptureFailures::begin(CaptureManager *engine, Take *take, const QString &name)
{
    return beginTake(engine, take, m_dir.filePath(name), this);
}

void TestCaptureFailures::startFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("display");
    QTest::newRow("name without extension") << "recording" << QString();
    QTest::newRow("screen cannot be opened") << "noscreen.mp4"
                                             << ":250";
}

void TestCaptureFailures::startFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, display);
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    if (!display.isEmpty()) {
        // Without sound the engine's set-up is short and done before the stop below.
        useRealEndpoints(false, false);
        qputenv("DISPLAY", display.toLocal8Bit());
    }
    CaptureManager engine;
    Take take;
    QVERIFY(!begin(&engine, &take, name).isEmpty());
    const bool reported = waitUntil([&] { return !take.errors.isEmpty(); }, 5000);
    qputenv("DISPLAY", oldDisplay);
    QVERIFY(reported);
    // The engine waits for the screen until the stop.
    QTest::qWait(1500);
    QCOMPARE(take.errors.first(), QStringLiteral("Error starting recording"));
    QVERIFY(engine.stop());
    QCOMPARE(take.finished.size(), display.isEmpty() ? 0 : 1);
    if (!display.isEmpty())
        QCOMPARE(MediaProbe::read(m_dir.filePath(name)).videoFrames, 0);
}

// A file that may not grow past a limit (a file system's largest file): the take ends by
// itself as on a full disk, keeps what it recorded as a playable file and says where.
void TestCaptureFailures::fileSizeLimitEndsTheTakeAndKeepsIt()
{
    // A busy picture, so that the file grows quickly, and a small limit on file sizes.
    useRealEndpoints(false, false);
    ScreenGrabInput::setOverride(QStringLiteral("lavfi"),
                                 QStringLiteral("testsrc2=s=640x360:r=15,noise=alls=80:allf=t,realtime"));
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limited = old;
    limited.rlim_cur = 2 * 1024 * 1024;
    signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);

    CaptureManager engine;
    Take take;
    const QString path = begin(&engine, &take, "size-limit.mp4");
    QVERIFY(!path.isEmpty());
    const bool ended = waitUntil([&] { return !take.finished.isEmpty(); }, 30000);
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(ended);
    QCOMPARE(take.errors, QStringList{captureNoRoomText(path)});
    QCOMPARE(take.finished, QStringList{path});
    QVERIFY(engine.stop());
    QVERIFY(!QFile::exists(TakeRecovery::partialPath(path)));
    const MediaProbe p = MediaProbe::read(path);
    QVERIFY(p.opened);
    QCOMPARE(p.decodeErrors, 0);
    QVERIFY2(p.videoFrames >= 5, qPrintable(QString::number(p.videoFrames)));
}

void TestCaptureFailures::lostScreenEndsTheRecording()
{
    // A display of its own that goes away in the middle of the take.
    XvfbProcess xvfb;
    QVERIFY(xvfb.start(QStringLiteral("640x360x24")));
    const QString lockFile = xvfb.lockFile(), socketFile = xvfb.socketFile();
    useRealEndpoints(false, false);
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", xvfb.displayName().toLocal8Bit());
    CaptureManager engine;
    Take take;
    const QString path = begin(&engine, &take, "lostscreen.mp4");
    QVERIFY(!path.isEmpty());
    const bool grabbing = waitUntil([&] { return engine.screenSource()->isRunning(); }, 5000);
    qputenv("DISPLAY", oldDisplay);
    QVERIFY(grabbing);
    QTest::qWait(800);
    // The display ends as a server does: nothing of it stays behind to take a display number.
    xvfb.end();
    QVERIFY2(!QFile::exists(lockFile) && !QFile::exists(socketFile), qPrintable(lockFile));
    QVERIFY(waitUntil([&] { return !take.errors.isEmpty(); }, 5000));
    QCOMPARE(take.errors, QStringList{captureAbortText()});
    // What was recorded before is still a complete file.
    QVERIFY(engine.stop());
    QCOMPARE(take.finished, QStringList{path});
    QVERIFY(MediaProbe::read(path).videoFrames > 0);
}

void TestCaptureFailures::lostDevice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("reports");
    QTest::newRow("microphone") << 1 << 1;
    QTest::newRow("speaker") << 2 << 0;
}

void TestCaptureFailures::lostDevice()
{
    // A sink of its own plays a tone into the recording until it is unloaded.
    QFETCH(int, type);
    QFETCH(int, reports);
    const double tone = 700;
    const QString wav = m_dir.filePath(QStringLiteral("lost%1.wav").arg(type));
    QVERIFY(writeToneWav(wav, tone, 30));
    const QString sink = QStringLiteral("brasko_lost_%1").arg(QCoreApplication::applicationPid());
    const QString module = pactl({"load-module", "module-null-sink", "sink_name=" + sink, "rate=48000"});
    QVERIFY(!module.isEmpty());
    QProcess primer, player;
    primer.setStandardOutputFile(QProcess::nullDevice());
    primer.start(QStringLiteral("parec"), {"--device=" + sink + ".monitor", QStringLiteral("--latency-msec=20")});
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, wav});
    QTest::qWait(2200);
    AudioEndpoint::setFactory([type, sink](int t) -> std::unique_ptr<AudioEndpoint> {
        if (t != type)
            return nullptr;
        return std::make_unique<PulseAudioEndpoint>(t == 1 ? PulseAudioEndpoint::Microphone
                                                           : PulseAudioEndpoint::SpeakerMonitor,
                                                    sink + QStringLiteral(".monitor"));
    });
    const QByteArray lossLine("CaptureAudio GetNextPacketSize error: AUDCLNT_E_DEVICE_INVALIDATED");
    const int linesBefore = appLog(m_appDir.path()).count(lossLine);
    CaptureManager engine;
    Take take;
    const QString path = begin(&engine, &take, QStringLiteral("lost%1.mp4").arg(type));
    QVERIFY(!path.isEmpty());
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTest::qWait(1000);
    pactl({"unload-module", module});
    QVERIFY(!pactl({"list", "short", "sinks"}).contains(sink));
    // The loss is seen (logged) in a pass or two.
    const bool seen = waitUntil([&] { return appLog(m_appDir.path()).count(lossLine) > linesBefore; }, 3000);
    const double lostAt = sinceStart.elapsed() / 1000.0;
    QTest::qWait(1500);
    const double stoppedAt = sinceStart.elapsed() / 1000.0;
    primer.kill();
    primer.waitForFinished(2000);
    player.kill();
    player.waitForFinished(2000);
    QVERIFY(seen);
    QCOMPARE(appLog(m_appDir.path()).count(lossLine), linesBefore + 1);
    QCOMPARE(take.invalidated, reports);
    QVERIFY(engine.stop());
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished, QStringList{path});
    const MediaProbe p = MediaProbe::read(path, true);
    QVERIFY(p.opened);
    QVERIFY(p.hasAudio);
    // The lost device's own sound is in the file up to the loss.
    QVERIFY2(p.toneAmplitude(tone, 0, 22050) > 0.05, qPrintable(QString::number(p.toneAmplitude(tone, 0, 22050))));
    const QString times = QStringLiteral("video %1 s, audio %2 s, lost at %3 s, stopped at %4 s")
                              .arg(p.videoSeconds)
                              .arg(p.audioSeconds)
                              .arg(lostAt)
                              .arg(stoppedAt);
    if (type == 2) {
        // Without the speakers the recording goes on to the stop, silent where they were.
        QVERIFY2(p.videoSeconds > stoppedAt - 0.6, qPrintable(times));
        QVERIFY2(qAbs(p.videoSeconds - p.audioSeconds) < 0.2, qPrintable(times));
        const qint64 silentFrom = qint64((lostAt + 0.1) * 44100);
        QVERIFY2(p.mono.size() - silentFrom > 44100, qPrintable(times));
        float loudest = 0;
        for (qint64 i = silentFrom; i < p.mono.size(); ++i)
            loudest = qMax(loudest, qAbs(p.mono[int(i)]));
        QVERIFY2(loudest < 0.001f, qPrintable(QString::number(loudest)));
    }
}

QTEST_GUILESS_MAIN(TestCaptureFailures)
#include "test_capturefailures.moc"
