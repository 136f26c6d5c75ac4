// The recording engine on the real path: the X display's screen and the sound server's
// default source and speaker monitor, fed with known tones.
#include "CaptureErrorText.h"
#include "CaptureManager.h"
#include "CaptureVideo.h"
#include "Globals.h"
#include "MediaProbe.h"
#include "PulseAudioEndpoint.h"
#include "ScreenGrabInput.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {
const double kMicTone = 440;
const double kSpeakerTone = 1000;
const double kPauseTone = 3000;

// What the engine reported during one take.
struct Take
{
    QStringList errors;
    QStringList finished;
    int invalidated = 0;
};

void watch(CaptureManager *engine, Take *take, QObject *context)
{
    QObject::connect(engine, &CaptureManager::sig_error, context, [take](const QString &e) { take->errors << e; });
    QObject::connect(engine, &CaptureManager::sig_captureFinished, context,
                     [take](const QString &n) { take->finished << n; });
    QObject::connect(engine, &CaptureManager::sig_deviceInvalidated, context, [take] { ++take->invalidated; });
}

// The engine's audio endpoints: the real ones of the chosen types, none for the others.
void useEndpoints(bool mic, bool speaker)
{
    AudioEndpoint::setFactory([mic, speaker](int type) -> std::unique_ptr<AudioEndpoint> {
        if (type == 1 && mic)
            return std::make_unique<PulseAudioEndpoint>(PulseAudioEndpoint::Microphone);
        if (type == 2 && speaker)
            return std::make_unique<PulseAudioEndpoint>(PulseAudioEndpoint::SpeakerMonitor);
        return nullptr;
    });
}

QString pactl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}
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
    void pauseIsCutOut();
    void stopWhilePausedFinishesTheFile();
    void startFailures_data();
    void startFailures();
    void writeErrorEndsTheRecording();
    void lostScreenEndsTheRecording();
    void lostDevice_data();
    void lostDevice();

private:
    QString begin(CaptureManager *engine, Take *take, const QString &name);
    QString record(CaptureManager *engine, Take *take, const QString &name, int ms);
    QProcess *play(const QString &sink, const QString &wav);

    TestAppDir m_appDir;
    QTemporaryDir m_dir;
    QList<QProcess *> m_players;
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
    if (qEnvironmentVariableIsEmpty("DISPLAY") || pactl({QStringLiteral("info")}).isEmpty())
        QSKIP("needs the X display and the sound server of scripts/test-env.sh");
    QVERIFY(writeToneWav(m_dir.filePath("mic.wav"), kMicTone, 300));
    QVERIFY(writeToneWav(m_dir.filePath("spk.wav"), kSpeakerTone, 300));
    QVERIFY(writeToneWav(m_dir.filePath("pause.wav"), kPauseTone, 1.2));
    // The microphone and the speakers play their tones for the whole run.
    m_players << play(QStringLiteral("mic"), m_dir.filePath("mic.wav"));
    m_players << play(QStringLiteral("spk"), m_dir.filePath("spk.wav"));
    // An idle null sink answers a new listener only after its current two-second block;
    // low-latency listeners keep both sinks answering at once, as sound cards do.
    for (const QString &source : {QStringLiteral("mic.monitor"), QStringLiteral("spk.monitor")}) {
        auto *p = new QProcess(this);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QStringLiteral("parec"), {QStringLiteral("--device=") + source, QStringLiteral("--latency-msec=20")});
        p->waitForStarted(3000);
        m_players << p;
    }
    QTest::qWait(2500);
}

void TestCaptureManager::cleanupTestCase()
{
    for (QProcess *p : m_players) {
        p->kill();
        p->waitForFinished(2000);
    }
}

void TestCaptureManager::init()
{
    Globals::setScreenGeometryOverride(QRect(0, 0, 640, 360));
    useEndpoints(true, true);
    ScreenGrabInput::setOverride(QString(), QString());
}

void TestCaptureManager::cleanup()
{
    AudioEndpoint::setFactory(AudioEndpoint::Factory());
    ScreenGrabInput::setOverride(QString(), QString());
    Globals::setScreenGeometryOverride(QRect());
}

// Names the file, watches the engine's reports and starts; the path, or empty when refused.
QString TestCaptureManager::begin(CaptureManager *engine, Take *take, const QString &name)
{
    const QString path = m_dir.filePath(name);
    engine->setFileName(path);
    if (take)
        watch(engine, take, this);
    return engine->start() ? path : QString();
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
    Globals::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    CaptureManager engine;
    Take take;
    const QString path = record(&engine, &take, "full.mp4", 3000);
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished, QStringList{path});
    QCOMPARE(engine.sourceFlags(), 7);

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
    useEndpoints(mic, speaker);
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

void TestCaptureManager::pauseIsCutOut()
{
    useEndpoints(true, false);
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
    const QString path = begin(&engine, &take, "stoppaused.mp4");
    QVERIFY(!path.isEmpty());
    QTest::qWait(1500);
    engine.pause(true);
    QTest::qWait(700);
    QElapsedTimer t;
    t.start();
    QVERIFY(engine.stop());
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(take.finished, QStringList{path});
    const MediaProbe p = MediaProbe::read(path);
    QVERIFY(p.opened);
    QVERIFY(p.videoFrames > 0);
    QVERIFY(p.hasAudio);
    QVERIFY(p.audioSeconds > 0.5);
    // The engine records again after a stop.
    QVERIFY(!engine.stop());
    const QString again = record(&engine, nullptr, "again.mp4", 1000);
    QCOMPARE(take.finished.size(), 2);
    QVERIFY(MediaProbe::read(again).videoFrames > 0);
}

void TestCaptureManager::startFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("display");
    QTest::newRow("name without extension") << "recording" << QString();
    QTest::newRow("screen cannot be opened") << "noscreen.mp4" << ":250";
}

void TestCaptureManager::startFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, display);
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    if (!display.isEmpty()) {
        // Without sound the engine's set-up is short and done before the stop below.
        useEndpoints(false, false);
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

void TestCaptureManager::writeErrorEndsTheRecording()
{
    // A busy picture, so that the file grows quickly, and a small limit on file sizes.
    useEndpoints(false, false);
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

void TestCaptureManager::lostScreenEndsTheRecording()
{
    // A display of its own that goes away in the middle of the take.
    int n = 150;
    while (n < 200 && (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))))
        ++n;
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), "-screen", "0", "640x360x24", "-nolisten", "tcp"});
    QVERIFY(xvfb.waitForStarted(3000));
    QVERIFY(waitUntil([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); }, 5000));
    useEndpoints(false, false);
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

void TestCaptureManager::lostDevice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("reports");
    QTest::newRow("microphone") << 1 << 1;
    QTest::newRow("speaker") << 2 << 0;
}

void TestCaptureManager::lostDevice()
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

QTEST_GUILESS_MAIN(TestCaptureManager)
#include "test_capturemanager.moc"
