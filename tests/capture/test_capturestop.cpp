// A take through a stop: the sound server, the X server (both the test started itself) and
// this program stopped together for seconds soon after the take's clock started (a virtual
// machine its host holds), the sound server alone, and the X server alone for 0.8 s (a run of
// frames lost, after which the pictures are at their times again). A beep plays before the stop; after it
// a window flashes and a beep is asked for at the same instant once a second (the player's
// own timing may run off after the stop: a listener on the speakers' monitor tells when each
// was played, without the sound server's timing). The file has every beep at the time it was
// played, every flash at its time, and sound as long as its pictures.
#include "AudioEndpoint.h"
#include "BeepPlayer.h"
#include "CaptureManager.h"
#include "FlashAndBeep.h"
#include "MonitorListener.h"
#include "PulseProcess.h"
#include "ScreenGeometry.h"
#include "SyncAnalysis.h"
#include "SyncWindow.h"
#include "TakeSupport.h"
#include "TestSupport.h"
#include "XvfbProcess.h"

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {
const int kCountdownMs = 3000;
// The stop comes this long after the beep before it was heard (a beep lasts 100 ms): a stop
// in the middle of it would leave its tail to the server's catch-up after the stop.
const int kStopAfterMs = 500;
// Longer than the sound server's queue for a record stream holds (about ten seconds here).
const int kStopMs = 15000;
// The screen source may still catch up just after the stop; the flashes come later.
const int kFlashesAfterMs = 5000;
const int kFlashes = 10;
const double kFrame = 1.0 / 15;
const double kTolerance = kFrame + 0.001;
// The listener reads in 5 ms blocks, the engine places sound where the sink plays it: their
// times differ by the sink's short buffer.
const double kBeepTimeTolerance = 0.15;
} // namespace

class TestCaptureStop : public QObject
{
    Q_OBJECT
public:
    // The X server and the sound server this test runs on, started by it: the ones it stops.
    TestCaptureStop(qint64 xServerPid, qint64 soundServerPid)
        : m_xServerPid(xServerPid)
        , m_soundServerPid(soundServerPid)
    {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void soundInPlaceAfterAStop_data();
    void soundInPlaceAfterAStop();

private:
    qint64 m_xServerPid;
    qint64 m_soundServerPid;
    TestAppDir m_appDir;
    QTemporaryDir m_dir;
    BeepPlayer *m_speakers = nullptr;
    BeepPlayer *m_microphone = nullptr;
    MonitorListener *m_listener = nullptr;
};

void TestCaptureStop::initTestCase()
{
    const QString missing = missingTestServers();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY(writeUnreachableDeployment(m_appDir.path()));
    QVERIFY(m_soundServerPid > 0);
    QVERIFY(m_xServerPid > 0);
    // Ordinary players: silence until a beep (the microphone's only silence).
    m_speakers = new BeepPlayer(QStringLiteral("spk"), BeepPlayer::Default);
    m_microphone = new BeepPlayer(QStringLiteral("mic"), BeepPlayer::Default);
    m_listener = new MonitorListener(QStringLiteral("spk.monitor"));
    QVERIFY(m_speakers->isPlaying() && m_microphone->isPlaying() && m_listener->isListening());
    QTest::qWait(2500);
}

void TestCaptureStop::cleanupTestCase()
{
    delete m_listener;
    delete m_speakers;
    delete m_microphone;
}

void TestCaptureStop::cleanup()
{
    if (QTest::currentTestFailed())
        keepFailedTakes(m_dir.path(), QString::fromLatin1(QTest::currentDataTag()));
    AudioEndpoint::setFactory(AudioEndpoint::Factory());
    ScreenGeometry::setScreenGeometryOverride(QRect());
}

void TestCaptureStop::soundInPlaceAfterAStop_data()
{
    // What stands still (the sound server, the X server or both with this program), how long,
    // and when the flashes begin after it.
    QTest::addColumn<QString>("stopped");
    QTest::addColumn<int>("stopMs");
    QTest::addColumn<int>("flashesAfterMs");
    QTest::newRow("the machine stands still") << "machine" << kStopMs << kFlashesAfterMs;
    QTest::newRow("the sound server stands still") << "sound" << kStopMs << kFlashesAfterMs;
    // A run of a dozen frames lost: the pictures after it are at their times again at once.
    QTest::newRow("the X server stands still for 0.8 s") << "screen" << 800 << 1000;
}

void TestCaptureStop::soundInPlaceAfterAStop()
{
    QFETCH(QString, stopped);
    QFETCH(int, stopMs);
    QFETCH(int, flashesAfterMs);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    useRealEndpoints(true, true);
    SyncWindow window(QDateTime::currentMSecsSinceEpoch());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.raise();
    QTest::qWait(300);

    CaptureManager engine;
    Take take;
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".mp4");
    const qint64 countdownEnd = QDateTime::currentMSecsSinceEpoch() + kCountdownMs;
    const int heardBefore = m_listener->onsets().size();
    QVERIFY(startAfterCountdown(&engine, &take, path, this, countdownEnd));
    const qint64 start = engine.clockStart();
    m_speakers->beepAt(start + 300);
    QVERIFY(waitUntil([&] { return m_listener->onsets().size() > heardBefore; }, 5000));

    QStringList pids;
    if (stopped != QLatin1String("screen"))
        pids << QString::number(m_soundServerPid);
    if (stopped != QLatin1String("sound"))
        pids << QString::number(m_xServerPid);
    if (stopped == QLatin1String("machine"))
        pids << QString::number(QCoreApplication::applicationPid());
    QProcess stopper;
    stopper.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep %1; kill -STOP %2; sleep %3; "
                                                                              "kill -CONT %2")
                                                                   .arg(double(kStopAfterMs) / 1000)
                                                                   .arg(pids.join(' '))
                                                                   .arg(double(stopMs) / 1000)});
    QVERIFY(stopper.waitForStarted(5000));
    QVERIFY(waitUntil([&] { return stopper.state() == QProcess::NotRunning; }, stopMs + 20000));
    const qint64 resumed = QDateTime::currentMSecsSinceEpoch();

    FlashAndBeep schedule(&window, {m_speakers});
    const qint64 over = schedule.start(start, kFlashes, resumed + flashesAfterMs);
    // The player may sound a beep late after the stop (its own timing runs off too).
    QTest::qWait(int(over - QDateTime::currentMSecsSinceEpoch()) + 1500);
    const qint64 stoppedAt = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(engine.stop());
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished, QStringList{path});

    QVector<qint64> heard;
    for (qint64 h : m_listener->onsets().mid(heardBefore)) {
        if (h < stoppedAt - 200)
            heard << h;
    }
    const SyncAnalysis a = SyncAnalysis::read(path);
    QVERIFY(a.probe.opened);
    QVector<double> heardAt, flashedAt;
    for (qint64 h : heard)
        heardAt << double(h - start) / 1000;
    for (qint64 f : schedule.flashedAt())
        flashedAt << double(f - start) / 1000;
    qDebug().noquote() << QStringLiteral("resumed at %1 s\nflashes in the file %2\nbeeps in the file   %3\nflashed at "
                                         "%4\nheard at   %5\nvideo %6 s, audio %7 s, %8 frames lost")
                              .arg(double(resumed - start) / 1000, 0, 'f', 3)
                              .arg(SyncAnalysis::text(a.flashes), SyncAnalysis::text(a.beeps),
                                   SyncAnalysis::text(flashedAt), SyncAnalysis::text(heardAt))
                              .arg(a.videoSeconds)
                              .arg(a.audioSeconds)
                              .arg(engine.lostFrames())
                       << QStringLiteral("(%1 at most in a row)").arg(engine.longestLostRun());

    // Every beep heard during the take is in the file at its time, and nothing else (a beep
    // the player broke up counts as two, in the file too).
    QVERIFY(heardAt.size() >= 1 + kFlashes);
    QCOMPARE(a.beeps.size(), heardAt.size());
    for (int k = 0; k < heardAt.size(); ++k) {
        QVERIFY2(std::fabs(a.beeps[k] - heardAt[k]) <= kBeepTimeTolerance,
                 qPrintable(QStringLiteral("the beep heard at %1 s is in the file at %2 s")
                                .arg(heardAt[k], 0, 'f', 3)
                                .arg(a.beeps[k], 0, 'f', 3)));
    }
    // Each flash is at its time: from less than a frame before it showed (its grab goes to the
    // last frame before it came back) to the frame after it, and one more where that frame
    // lost its picture (never two in a row).
    QCOMPARE(a.flashes.size(), kFlashes);
    for (int k = 0; k < kFlashes; ++k) {
        const double late = a.flashes[k] - flashedAt[k];
        const int lost = a.repeatedBetween(flashedAt[k], a.flashes[k]);
        QVERIFY2(late >= -kFrame - 0.002 && late <= kTolerance + qMin(lost, 1) * kFrame,
                 qPrintable(QStringLiteral("the flash at %1 s is in the file at %2 s (%3 frames lost before it)")
                                .arg(flashedAt[k], 0, 'f', 3)
                                .arg(a.flashes[k], 0, 'f', 3)
                                .arg(lost)));
    }
    QVERIFY2(std::fabs(a.videoSeconds - a.audioSeconds) <= kTolerance,
             qPrintable(QStringLiteral("video %1 s, audio %2 s").arg(a.videoSeconds).arg(a.audioSeconds)));
    // The screen's stop lost its frames in one run.
    if (stopped == QLatin1String("screen"))
        QVERIFY2(engine.longestLostRun() >= stopMs * 15 / 1000 - 2,
                 qPrintable(QStringLiteral("%1 frames lost in a row").arg(engine.longestLostRun())));
}

int main(int argc, char **argv)
{
    // An X server and a sound server of the test's own, which it stops: never the display or
    // the sound server it was handed nor any other.
    XvfbProcess xvfb;
    if (!xvfb.startAsDisplay(QStringLiteral("1920x1080x24")))
        return 1;
    PulseProcess pulse;
    if (!pulse.startAsServer())
        return 1;
    int status = 0;
    {
        QApplication app(argc, argv);
        TestCaptureStop test(xvfb.pid(), pulse.pid());
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "test_capturestop.moc"
