// The recording engine's failures on the real path: start failures, a full disk, a
// display that goes away and a sound device that goes away.
#include "AudioEndpoint.h"
#include "CaptureErrorText.h"
#include "CaptureManager.h"
#include "CaptureVideo.h"
#include "ScreenGeometry.h"
#include "MediaProbe.h"
#include "PulseAudioEndpoint.h"
#include "ScreenGrabInput.h"
#include "TakeSupport.h"
#include "TestSupport.h"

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
    void writeErrorEndsTheRecording();
    void lostScreenEndsTheRecording();
    void lostDevice_data();
    void lostDevice();

private:
    QString begin(CaptureManager *engine, Take *take, const QString &name);

    TestAppDir m_appDir;
    QTemporaryDir m_dir;
};

void TestCaptureFailures::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || pactl({QStringLiteral("info")}).isEmpty())
        QSKIP("needs the X display and the sound server of scripts/test-env.sh");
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
    QTest::newRow("screen cannot be opened") << "noscreen.mp4" << ":250";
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

void TestCaptureFailures::writeErrorEndsTheRecording()
{
    // A busy picture, so that the file grows quickly, and a small limit on file sizes.
    useRealEndpoints(false, false);
    ScreenGrabInput::setOverride(QStringLiteral("lavfi"),
                                 QStringLiteral("testsrc2=s=640x360:r=15,noise=alls=80:allf=t,realtime"));
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limited = old;
    limited.rlim_cur = 96 * 1024;
    signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);

    CaptureManager engine;
    Take take;
    QVERIFY(!begin(&engine, &take, "full-disk.mp4").isEmpty());
    const bool ended = waitUntil([&] { return !take.errors.isEmpty(); }, 15000);
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(ended);
    QCOMPARE(take.errors, QStringList{captureAbortText()});
    QVERIFY(engine.stop());
    QCOMPARE(take.finished, QStringList());
}

void TestCaptureFailures::lostScreenEndsTheRecording()
{
    // A display of its own that goes away in the middle of the take.
    int n = 150;
    while (n < 200 && (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))))
        ++n;
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), "-screen", "0", "640x360x24", "-nolisten", "tcp"});
    QVERIFY(xvfb.waitForStarted(3000));
    QVERIFY(waitUntil([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); }, 5000));
    useRealEndpoints(false, false);
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", QStringLiteral(":%1").arg(n).toLocal8Bit());
    CaptureManager engine;
    Take take;
    const QString path = begin(&engine, &take, "lostscreen.mp4");
    QVERIFY(!path.isEmpty());
    const bool grabbing = waitUntil([&] { return engine.screenSource()->isRunning(); }, 5000);
    qputenv("DISPLAY", oldDisplay);
    QVERIFY(grabbing);
    QTest::qWait(800);
    xvfb.kill();
    xvfb.waitForFinished(3000);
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
    QFETCH(int, type);
    QFETCH(int, reports);
    const QString sink = QStringLiteral("brasko_lost_%1").arg(QCoreApplication::applicationPid());
    const QString module = pactl({"load-module", "module-null-sink", "sink_name=" + sink, "rate=48000"});
    QVERIFY(!module.isEmpty());
    QProcess primer;
    primer.setStandardOutputFile(QProcess::nullDevice());
    primer.start(QStringLiteral("parec"), {"--device=" + sink + ".monitor", QStringLiteral("--latency-msec=20")});
    QTest::qWait(2200);
    AudioEndpoint::setFactory([type, sink](int t) -> std::unique_ptr<AudioEndpoint> {
        if (t != type)
            return nullptr;
        return std::make_unique<PulseAudioEndpoint>(t == 1 ? PulseAudioEndpoint::Microphone
                                                           : PulseAudioEndpoint::SpeakerMonitor,
                                                    sink + QStringLiteral(".monitor"));
    });
    CaptureManager engine;
    Take take;
    const QString path = begin(&engine, &take, QStringLiteral("lost%1.mp4").arg(type));
    QVERIFY(!path.isEmpty());
    QTest::qWait(1000);
    pactl({"unload-module", module});
    waitUntil([&] { return take.invalidated > 0; }, 1500);
    QTest::qWait(300);
    primer.kill();
    primer.waitForFinished(2000);
    QCOMPARE(take.invalidated, reports);
    QVERIFY(engine.stop());
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished, QStringList{path});
    const MediaProbe p = MediaProbe::read(path);
    QVERIFY(p.opened);
    QVERIFY(p.hasAudio);
    if (type == 2) {
        // Without the speakers the recording goes on, silent where they were.
        QVERIFY2(p.videoSeconds > 2.0, qPrintable(QString::number(p.videoSeconds)));
        QVERIFY(qAbs(p.videoSeconds - p.audioSeconds) < 0.2);
    }
}

QTEST_GUILESS_MAIN(TestCaptureFailures)
#include "test_capturefailures.moc"
