// Picture and sound of a take in step with real time and with each other: a window flashes
// white and a 1 kHz beep plays into the speakers' sink at the same instant once a second for
// 20 s while the engine records the whole screen with the sound server's sources; alone,
// while the whiteboard draws strokes in another program, and on two cores.
#include "AudioEndpoint.h"
#include "BeepPlayer.h"
#include "CaptureManager.h"
#include "FlashAndBeep.h"
#include "ScreenGeometry.h"
#include "ScreenGrabInput.h"
#include "SyncAnalysis.h"
#include "SyncWindow.h"
#include "TakeSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const int kFlashes = 20;
const double kFrame = 1.0 / 15;
// One frame, and the millisecond the file's times are rounded to.
const double kTolerance = kFrame + 0.001;

QString list(const QVector<double> &values)
{
    QStringList out;
    for (double v : values)
        out << QString::number(v, 'f', 3);
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestCaptureSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void inStep_data();
    void inStep();
    void inStepOnTwoCores();

private:
    QProcess *startWhiteboard();

    TestAppDir m_appDir;
    QTemporaryDir m_dir;
    QList<QProcess *> m_helpers;
    std::unique_ptr<BeepPlayer> m_beeper;
};

void TestCaptureSync::initTestCase()
{
    const QString missing = missingTestServers();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY(writeUnreachableDeployment(m_appDir.path()));
    // The speakers play silence until a beep (a sound card in use); a low-latency listener
    // keeps the microphone's sink answering at once, as a sound card does.
    m_beeper = std::make_unique<BeepPlayer>(QStringLiteral("spk"));
    QVERIFY(m_beeper->isPlaying());
    m_helpers = listenToMonitors({QStringLiteral("mic.monitor")}, this);
    QVERIFY(!m_helpers.isEmpty());
    QTest::qWait(2500);
}

void TestCaptureSync::cleanupTestCase()
{
    endProcesses(m_helpers);
    m_beeper.reset();
}

void TestCaptureSync::cleanup()
{
    AudioEndpoint::setFactory(AudioEndpoint::Factory());
    ScreenGeometry::setScreenGeometryOverride(QRect());
}

// The board view of the whiteboard drawing strokes, saving and adding pages as fast as it
// can, full screen on the same display.
QProcess *TestCaptureSync::startWhiteboard()
{
    auto *driver = new QProcess(this);
    m_helpers << driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRASKO_APP_DIR"), m_dir.path());
    driver->setProcessEnvironment(env);
    driver->start(QString::fromLocal8Bit(qgetenv("BRASKO_BIN_DIR")) + QStringLiteral("/killtrial_driver"),
                  {QStringLiteral("7")});
    auto startedLine = [&] {
        while (driver->canReadLine()) {
            if (driver->readLine().startsWith("started"))
                return true;
        }
        return driver->state() != QProcess::Running;
    };
    const bool started = driver->waitForStarted(10000) && waitUntil(startedLine, 20000);
    if (!started || driver->state() != QProcess::Running) {
        qWarning() << "the whiteboard did not start:" << driver->exitCode() << driver->readAllStandardError();
        return nullptr;
    }
    return driver;
}

void TestCaptureSync::inStep_data()
{
    QTest::addColumn<bool>("whiteboard");
    QTest::newRow("alone") << false;
    QTest::newRow("while the whiteboard draws") << true;
}

void TestCaptureSync::inStep()
{
    QFETCH(bool, whiteboard);
    QProcess *load = nullptr;
    if (whiteboard) {
        QVERIFY(writeUnreachableDeployment(m_dir.path()));
        load = startWhiteboard();
        QVERIFY(load);
    }
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    useRealEndpoints(true, true);
    const qint64 base = QDateTime::currentMSecsSinceEpoch();
    SyncWindow window(base);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.raise();
    // Nothing else covers it (the board view may raise itself).
    QTimer raiser;
    connect(&raiser, &QTimer::timeout, &window, &QWidget::raise);
    raiser.start(300);
    QTest::qWait(300);

    CaptureManager engine;
    Take take;
    const QString path = m_dir.filePath(QStringLiteral("sync%1.mp4").arg(whiteboard));
    const qint64 called = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(!beginTake(&engine, &take, path, this).isEmpty());
    const qint64 returned = QDateTime::currentMSecsSinceEpoch();
    const qint64 start = engine.clockStart();
    qDebug() << "start" << returned - called << "ms, the clock started" << start - called << "ms after the call";
    // The clock starts inside the call: all that the screen shows after it is in the file.
    // (The first picture stands for the grab time nearest to it: up to half a frame later.)
    QVERIFY2(start >= called && start <= returned + 34,
             qPrintable(QStringLiteral("%1 %2 %3").arg(called).arg(start).arg(returned)));

    FlashAndBeep schedule(&window, m_beeper.get());
    const QVector<qint64> beepsBefore = m_beeper->onsets();
    const qint64 over = schedule.start(start, kFlashes);
    QTest::qWait(int(over - QDateTime::currentMSecsSinceEpoch()));
    QVERIFY(engine.stop());
    raiser.stop();
    if (load) {
        load->kill();
        load->waitForFinished(5000);
    }
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished, QStringList{path});
    const QVector<qint64> beepedAt = m_beeper->onsets().mid(beepsBefore.size());
    QCOMPARE(beepedAt.size(), kFlashes);

    const SyncAnalysis a = SyncAnalysis::read(path);
    QVERIFY(a.probe.opened);
    QCOMPARE(a.probe.decodeErrors, 0);
    QVector<double> realFlashes, realBeeps;
    for (int k = 0; k < kFlashes; ++k) {
        realFlashes << double(schedule.flashedAt()[k] - start) / 1000;
        realBeeps << double(beepedAt[k] - start) / 1000;
    }
    const QString times =
        QStringLiteral("\nflashes in the file %1\nbeeps in the file   %2\nflashed at %3\nbeeped at  %4")
            .arg(list(a.flashes), list(a.beeps), list(realFlashes), list(realBeeps));
    QCOMPARE(a.flashes.size(), kFlashes);
    QCOMPARE(a.beeps.size(), kFlashes);
    // A flash whose picture was lost (the picture before repeated) shows that much later.
    const QVector<double> offsets = a.offsets();
    QVERIFY2(offsets.size() == kFlashes, qPrintable(times));
    QVector<double> pictureLate, soundLate;
    QVector<int> lostAtFlash;
    for (int k = 0; k < kFlashes; ++k) {
        pictureLate << a.flashes[k] - realFlashes[k];
        soundLate << a.beeps[k] - realBeeps[k];
        int i = int(std::lround(a.flashes[k] / kFrame)) - 1;
        int repeats = 0;
        while (i > 0 && a.shown[i] >= 0 && a.shown[i] == a.shown[i - 1]) {
            ++repeats;
            --i;
        }
        lostAtFlash << repeats;
    }
    const Spread offset = Spread::of(offsets), picture = Spread::of(pictureLate), sound = Spread::of(soundLate);
    qDebug().noquote() << QStringLiteral("flash - beep in the file: median %1 ms, worst %2 ms (%3 flashes after a "
                                         "repeated picture); picture after real time: median %4 ms, worst %5 "
                                         "ms; sound: median %6 ms, worst %7 ms")
                              .arg(offset.median * 1000, 0, 'f', 1)
                              .arg(offset.worst * 1000, 0, 'f', 1)
                              .arg(kFlashes - lostAtFlash.count(0))
                              .arg(picture.median * 1000, 0, 'f', 1)
                              .arg(picture.worst * 1000, 0, 'f', 1)
                              .arg(sound.median * 1000, 0, 'f', 1)
                              .arg(sound.worst * 1000, 0, 'f', 1);
    // Every flash and its beep agree within a frame (and the frames lost at the flash).
    for (int k = 0; k < kFlashes; ++k)
        QVERIFY2(std::fabs(offsets[k]) <= kTolerance + lostAtFlash[k] * kFrame,
                 qPrintable(QStringLiteral("flash %1, %2 frames lost before it").arg(k).arg(lostAtFlash[k]) + times));
    // The first flash sits at its real time after the start.
    QVERIFY2(std::fabs(pictureLate.first()) <= kTolerance + lostAtFlash.first() * kFrame, qPrintable(times));

    // One picture every frame from time 0, as long as the sound.
    for (int i = 0; i < a.probe.frameTimes.size(); ++i)
        QVERIFY2(std::fabs(a.probe.frameTimes[i] - i * kFrame) < 0.001, qPrintable(QString::number(i)));
    QVERIFY2(std::fabs(a.probe.audioStart) < 0.001, qPrintable(QString::number(a.probe.audioStart)));
    QVERIFY2(std::fabs(a.videoSeconds - a.audioSeconds) <= kTolerance,
             qPrintable(QStringLiteral("video %1 s, audio %2 s").arg(a.videoSeconds).arg(a.audioSeconds)));

    // A frame without a new picture in time is counted and logged, and shows in the file
    // as a repeated picture; the file repeats no other picture than those and the ones the
    // window itself did not paint anew.
    const int lost = engine.lostFrames();
    qDebug() << "frames" << a.probe.frameTimes.size() << "lost" << lost << "pictures dropped"
             << engine.droppedPictures() << "repeated in the file" << a.repeated << "window pauses"
             << window.stalledFrames();
    QVERIFY2(a.repeated >= lost && a.repeated <= lost + window.stalledFrames(),
             qPrintable(QStringLiteral("%1 repeated, %2 lost").arg(a.repeated).arg(lost)));
    const QRegularExpression line(QStringLiteral("CaptureManager::run (\\d+) frames, (\\d+) lost"));
    QRegularExpressionMatch last;
    for (auto it = line.globalMatch(QString::fromLocal8Bit(todaysLog(m_appDir.path()))); it.hasNext();)
        last = it.next();
    QVERIFY(last.hasMatch());
    QCOMPARE(last.captured(1).toInt(), a.probe.frameTimes.size());
    QCOMPARE(last.captured(2).toInt(), lost);
}

void TestCaptureSync::inStepOnTwoCores()
{
    // The same take by this program restricted to two processors.
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("taskset"), {QStringLiteral("-c"), QStringLiteral("0,1"),
                                            QCoreApplication::applicationFilePath(), QStringLiteral("inStep:alone")});
    QVERIFY(child.waitForStarted(5000));
    QVERIFY(child.waitForFinished(150000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    for (const QString &l : output.split(QLatin1Char('\n'))) {
        if (l.startsWith(QLatin1String("QDEBUG")) || l.startsWith(QLatin1String("FAIL")) ||
            l.contains(QLatin1String("Loc:")))
            qDebug().noquote() << "two cores:" << l;
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output.right(3000)));
}

QTEST_MAIN(TestCaptureSync)
#include "test_capturesync.moc"
