// Picture and sound of a take in step with real time and with each other: a window flashes
// white and a 1 kHz beep plays at the same instant once a second while the engine records
// the whole screen with the sound server's sources, in takes started the user's way (a
// countdown first). Each take is measured against a reference started before it that uses
// neither the engine's clock nor the sound server's timing: a fast grab of the flashing box
// and a reader of each sink's monitor that stamps its small blocks on arrival. The beeps go
// through the microphone (a sink that is not the default, whose monitor is the default
// source) while a second program reads it, through the same sink made the default one
// (recorded from its monitor), through the speakers (the default sink), and through both in
// turn while the whiteboard draws in another program; the microphone's take again on two
// busy cores.
#include "AudioEndpoint.h"
#include "BeepPlayer.h"
#include "CaptureManager.h"
#include "CaptureVideo.h"
#include "FlashAndBeep.h"
#include "ScreenGeometry.h"
#include "ScreenGrabInput.h"
#include "StallWatch.h"
#include "SyncAnalysis.h"
#include "SyncReference.h"
#include "SyncWindow.h"
#include "TakeSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sched.h>

namespace {
// A take of a minute: a flash a second from its fifth second on (the players' buffers ask
// for the beeps two seconds ahead).
const int kTakeMs = 60000;
const int kCountdownMs = 3000;
// The beep after the countdown's end, before the flashes.
const int kEarlyBeepMs = 200;
const int kFlashesFromMs = 4000;
const double kFrame = 1.0 / 15;
// One frame, and the millisecond the file's times are rounded to.
const double kTolerance = kFrame + 0.001;
// Time 0 is the picture grabbed nearest to the countdown's end: half a frame before it at
// the earliest, two frames after it at the latest (a grab the X server held up).
const qint64 kStartEarlyMs = 34;
const qint64 kStartLateMs = 134;
// A frame may lose its picture, never two in a row.
const int kMaxLostRun = 1;
// Stale pictures of grabs that fell in a stall of the X server, and flashes whose beep the
// sound server did not play: not held against the engine, up to these many a take.
const int kMaxExcused = 6;
const int kMaxUnpaired = 2;
// With a pause, the sound after it sits where it sat before it against the reference, within
// this many seconds (the medians of both sides; the reference dates a beep within a few ms).
const double kPauseShift = 0.012;
const char *const kMicrophoneRow = "microphone through a sink that is not the default, a second reader";
// A take during which the machine held the test up (all its threads, or its countdown that
// starts the take) longer than this, whose beeps the sound server did not play at more than
// two flashes or broke up (its own monitor heard them so), or with more stale pictures in
// stalls of the X server than excused, is taken again, up to three takes in all: the last one
// is judged whatever.
const qint64 kHeldUpMs = 1000;
const int kAttempts = 3;

QString ms(double seconds)
{
    return QString::number(seconds * 1000, 'f', 1);
}

// The take's file name: the row's name up to its first comma (attempts after the first add
// their number).
QString takeName()
{
    return QString::fromLatin1(QTest::currentDataTag()).section(',', 0, 0);
}

// Wall-clock times of the reference moved onto the file's timeline: a time after a pause cut
// out of the take comes the pause earlier; one within it is left out.
QVector<qint64> cutOut(const QVector<qint64> &times, const QPair<qint64, qint64> &cut)
{
    QVector<qint64> out;
    for (qint64 t : times) {
        if (cut.first < 0 || t < cut.first)
            out << t;
        else if (t >= cut.second)
            out << t - (cut.second - cut.first);
    }
    return out;
}

// The sound server moves every stream that plays into the default sink to a new default sink:
// each player is put back on its own sink (moved there by name, a stream stays there while the
// sink is not the default). True when the players into the sinks given play there.
bool playersOnTheirSinks(const QStringList &sinks)
{
    auto list = [](const char *what) {
        return QJsonDocument::fromJson(pactl({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"),
                                              QString::fromLatin1(what)})
                                           .toUtf8())
            .array();
    };
    QMap<QString, int> sinkIndex;
    for (const QJsonValue &sink : list("sinks"))
        sinkIndex[sink[QLatin1String("name")].toString()] = sink[QLatin1String("index")].toInt();
    // Each player's stream: its index and the index of the sink it plays into.
    auto players = [&] {
        QMap<QString, QPair<int, int>> found;
        for (const QJsonValue &input : list("sink-inputs"))
            found[input[QLatin1String("properties")][QLatin1String("media.name")].toString()] = {
                input[QLatin1String("index")].toInt(), input[QLatin1String("sink")].toInt()};
        return found;
    };
    const QMap<QString, QPair<int, int>> before = players();
    for (const QString &sink : sinks) {
        const QPair<int, int> player = before.value(BeepPlayer::streamName(sink), {-1, -1});
        if (player.first >= 0 && player.second != sinkIndex.value(sink, -1))
            pactl({QStringLiteral("move-sink-input"), QString::number(player.first), sink});
    }
    const QMap<QString, QPair<int, int>> after = players();
    for (const QString &sink : sinks) {
        if (after.value(BeepPlayer::streamName(sink), {-1, -1}).second != sinkIndex.value(sink, -2))
            return false;
    }
    return true;
}

// Two processors of those this process may run on (one when it has only one).
QString twoOwnProcessors()
{
    cpu_set_t own;
    CPU_ZERO(&own);
    QStringList chosen;
    if (sched_getaffinity(0, sizeof(own), &own) == 0) {
        for (int c = 0; c < CPU_SETSIZE && chosen.size() < 2; ++c) {
            if (CPU_ISSET(c, &own))
                chosen << QString::number(c);
        }
    }
    return chosen.join(QLatin1Char(','));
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
    void inStepOnTwoBusyCores();

private:
    void takeAndCheck(const QStringList &sinks, bool secondReader, bool whiteboard, int takeMs, int pauseMs,
                      const QString &path, QString *retake);
    QProcess *startWhiteboard();
    QProcess *startHelper(const QString &program, const QStringList &args);

    TestAppDir m_appDir;
    QTemporaryDir m_dir;
    QList<QProcess *> m_helpers;
    // Players into the speakers' sink (as an ordinary player, with the sound server's long
    // buffer) and the microphone's (with a sound card's short one): silence until a beep.
    QMap<QString, BeepPlayer *> m_beepers;
};

void TestCaptureSync::initTestCase()
{
    const QString missing = missingTestServers();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY(writeUnreachableDeployment(m_appDir.path()));
    m_beepers[QStringLiteral("spk")] = new BeepPlayer(QStringLiteral("spk"), BeepPlayer::Default);
    m_beepers[QStringLiteral("mic")] = new BeepPlayer(QStringLiteral("mic"), BeepPlayer::Short);
    for (BeepPlayer *beeper : qAsConst(m_beepers))
        QVERIFY(beeper->isPlaying());
    QTest::qWait(2500);
}

void TestCaptureSync::cleanupTestCase()
{
    qDeleteAll(m_beepers);
    m_beepers.clear();
}

void TestCaptureSync::cleanup()
{
    // A take's row keeps its own takes; the busy-core run's child keeps its take itself.
    if (QTest::currentTestFailed() && QTest::currentDataTag())
        keepFailedTakes(m_dir.path(), takeName());
    // What a take started (a reader, the whiteboard, busy loops) ends with it, passed or not.
    endProcesses(m_helpers);
    qDeleteAll(m_helpers);
    m_helpers.clear();
    AudioEndpoint::setFactory(AudioEndpoint::Factory());
    ScreenGeometry::setScreenGeometryOverride(QRect());
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("spk")});
}

QProcess *TestCaptureSync::startHelper(const QString &program, const QStringList &args)
{
    auto *p = new QProcess(this);
    m_helpers << p;
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(program, args);
    return p->waitForStarted(5000) ? p : nullptr;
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
    // The sinks the beeps take turns through; the engine records both sources, as a user's take.
    // The default sink during the take ("mic": the microphone's sink is the speakers' too,
    // and its monitor no microphone).
    QTest::addColumn<QStringList>("sinks");
    QTest::addColumn<QString>("defaultSink");
    QTest::addColumn<bool>("secondReader");
    QTest::addColumn<bool>("whiteboard");
    QTest::addColumn<int>("takeMs");
    // A pause of that long from the middle of the take's flashes (0: none).
    QTest::addColumn<int>("pauseMs");
    const QString mic = QStringLiteral("mic"), spk = QStringLiteral("spk");
    QTest::newRow(kMicrophoneRow) << QStringList{mic} << spk << true << false << kTakeMs << 0;
    QTest::newRow("microphone's sink made the default")
        << QStringList{mic} << mic << false << false << kTakeMs / 2 << 0;
    QTest::newRow("speaker route") << QStringList{spk} << spk << false << false << kTakeMs << 0;
    QTest::newRow("both routes, while the whiteboard draws")
        << QStringList{spk, mic} << spk << false << true << kTakeMs << 0;
    QTest::newRow("microphone, paused for six seconds") << QStringList{mic} << spk << false << false << 36000 << 6230;
}

void TestCaptureSync::inStep()
{
    QFETCH(QStringList, sinks);
    QFETCH(QString, defaultSink);
    QFETCH(bool, secondReader);
    QFETCH(bool, whiteboard);
    QFETCH(int, takeMs);
    QFETCH(int, pauseMs);
    pactl({QStringLiteral("set-default-sink"), defaultSink});
    QCOMPARE(pactl({QStringLiteral("get-default-sink")}), defaultSink);
    QVERIFY2(playersOnTheirSinks(m_beepers.keys()), "a player does not play into its own sink");
    const QString name = takeName();
    for (int attempt = 1;; ++attempt) {
        const QString path =
            m_dir.filePath(attempt == 1 ? name + ".mp4" : QStringLiteral("%1 %2.mp4").arg(name).arg(attempt));
        QString retake;
        takeAndCheck(sinks, secondReader, whiteboard, takeMs, pauseMs, path, attempt < kAttempts ? &retake : nullptr);
        if (QTest::currentTestFailed() || retake.isEmpty()) {
            qDebug().noquote() << QStringLiteral("%1 takes for this row, %2 taken again (at most %3)")
                                      .arg(attempt)
                                      .arg(attempt - 1)
                                      .arg(kAttempts - 1);
            return;
        }
        // The engine cannot grab a screen nor read a sound server that the machine stops, nor
        // record beeps the sound server never played.
        qWarning().noquote() << retake + QStringLiteral(": taken again");
        endProcesses(m_helpers);
        qDeleteAll(m_helpers);
        m_helpers.clear();
    }
}

// One take; when retake is given and the machine held the test up longer than a moment, or
// the sound server did not play the beeps, the reason is set there and the take is not judged.
void TestCaptureSync::takeAndCheck(const QStringList &sinks, bool secondReader, bool whiteboard, int takeMs,
                                   int pauseMs, const QString &path, QString *retake)
{
    QVector<BeepPlayer *> beepers;
    QStringList monitors;
    for (const QString &sink : sinks) {
        beepers << m_beepers.value(sink);
        monitors << sink + QStringLiteral(".monitor");
    }
    QProcess *load = nullptr;
    if (whiteboard) {
        QVERIFY(writeUnreachableDeployment(m_dir.path()));
        load = startWhiteboard();
        QVERIFY(load);
    }
    QProcess *reader = nullptr;
    if (secondReader) {
        reader = startHelper(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("mic.monitor")});
        QVERIFY(reader);
    }
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    useRealEndpoints(true, true);
    const qint64 base = QDateTime::currentMSecsSinceEpoch();
    SyncWindow window(base);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SyncReference reference(monitors);
    QVERIFY(reference.isRunning());
    window.raise();
    // Nothing else covers it (the board view may raise itself).
    QTimer raiser;
    connect(&raiser, &QTimer::timeout, &window, &QWidget::raise);
    raiser.start(300);
    QTest::qWait(300);

    CaptureManager engine;
    Take take;
    StallWatch watch;
    const qint64 countdownEnd = QDateTime::currentMSecsSinceEpoch() + kCountdownMs;
    // The sound plays on through the countdown: what comes just after its end is in the take.
    beepers.first()->beepAt(countdownEnd + kEarlyBeepMs);
    qint64 asked = 0;
    QVERIFY(startAfterCountdown(&engine, &take, path, this, countdownEnd, &asked));
    const qint64 returned = QDateTime::currentMSecsSinceEpoch();
    const qint64 start = engine.clockStart();
    qDebug() << "the clock started" << start - countdownEnd << "ms after the countdown's end, the start was asked for"
             << asked - countdownEnd << "ms and returned" << returned - countdownEnd << "ms after it";
    // Time 0 is the countdown's end, not when the start returned (its set-up may be long).
    if (retake && asked - countdownEnd > kStartLateMs - kFrame * 1000) {
        *retake = QStringLiteral("the countdown's end reached the test %1 ms late").arg(asked - countdownEnd);
        QVERIFY(engine.stop());
        return;
    }
    QVERIFY2(start >= countdownEnd - kStartEarlyMs && start <= countdownEnd + kStartLateMs,
             qPrintable(QStringLiteral("time 0 is %1 ms after the countdown's end").arg(start - countdownEnd)));

    // A flash a second, each half-way between two frames; with a pause, those before it and
    // those after it, which fall half-way between the frames after the cut.
    const int flashes = (takeMs - kFlashesFromMs) / 1000 - 1;
    const int before = pauseMs > 0 ? flashes / 2 : flashes;
    FlashAndBeep schedule(&window, beepers);
    qint64 over = schedule.start(start, before, countdownEnd + kFlashesFromMs);
    QPair<qint64, qint64> cut(-1, -1);
    std::unique_ptr<FlashAndBeep> afterCut;
    if (pauseMs > 0) {
        QTest::qWait(int(over + 500 - QDateTime::currentMSecsSinceEpoch()));
        cut.first = QDateTime::currentMSecsSinceEpoch();
        engine.pause(true);
        QTest::qWait(pauseMs);
        cut.second = QDateTime::currentMSecsSinceEpoch();
        engine.pause(false);
        afterCut = std::make_unique<FlashAndBeep>(&window, beepers);
        over = afterCut->start(start + cut.second - cut.first, flashes - before, cut.second + 2500);
    }
    QTest::qWait(int(qMax(over, start + takeMs + qMax<qint64>(0, cut.second - cut.first)) -
                     QDateTime::currentMSecsSinceEpoch()));
    const qint64 stopAsked = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(engine.stop());
    const qint64 held = watch.stop();
    raiser.stop();
    endProcesses({load, reader});
    if (retake && held > kHeldUpMs) {
        *retake = QStringLiteral("the machine held this test up for %1 ms during the take").arg(held);
        return;
    }
    QCOMPARE(take.errors, QStringList());
    QCOMPARE(take.finished, QStringList{path});

    // The reference's onsets, on the file's timeline: the beep after the countdown's end, then
    // each flash and its beep.
    const qint64 flashesFromMs = countdownEnd + kFlashesFromMs - 500;
    const QVector<qint64> earlyBeep = reference.beeps(countdownEnd, flashesFromMs);
    const QVector<qint64> seen = cutOut(reference.flashes(flashesFromMs, over + 500), cut);
    const QVector<qint64> heardBeeps = cutOut(reference.beeps(flashesFromMs, over + 500), cut);
    const AgainstReference r0 = AgainstReference::of({}, {}, {}, earlyBeep, start);
    // Beeps the sound server did not play at their flashes (neither its monitor nor the take
    // can hear them) leave those flashes unmeasured.
    const int heard = AgainstReference::pairs(seen, heardBeeps, qint64(500)).size();
    if (retake && heard < flashes - kMaxUnpaired) {
        *retake = QStringLiteral("the sound server's monitor heard %1 of the %2 beeps played at their flashes")
                      .arg(heard)
                      .arg(flashes);
        return;
    }
    // A beep the sound server paused in is heard twice, in the take and on its monitor alike.
    if (retake && heardBeeps.size() > flashes) {
        *retake = QStringLiteral("the sound server's monitor heard %1 beeps for the %2 flashes: beeps broken up")
                      .arg(heardBeeps.size())
                      .arg(flashes);
        return;
    }
    const SyncAnalysis a = SyncAnalysis::read(path);
    QVERIFY(a.probe.opened);
    QCOMPARE(a.probe.decodeErrors, 0);
    const double flashesFrom = double(flashesFromMs - start) / 1000;
    QVector<double> earlyBeeps, beeps;
    for (double b : a.beeps)
        (b < flashesFrom ? earlyBeeps : beeps) << b;
    const AgainstReference r = AgainstReference::of(a.flashes, beeps, seen, heardBeeps, start);
    const QString times =
        QStringLiteral("\nflashes in the file    %1\nbeeps in the file      %2\nflashes seen at        %3"
                       "\nbeeps heard at         %4 (and at %5 after the countdown; in the file at %6)")
            .arg(SyncAnalysis::text(a.flashes), SyncAnalysis::text(beeps), SyncAnalysis::text(r.referenceFlashes),
                 SyncAnalysis::text(r.referenceBeeps), SyncAnalysis::text(r0.referenceBeeps),
                 SyncAnalysis::text(earlyBeeps));
    qDebug().noquote() << times;
    // The frames lost at each flash: repeated pictures from a frame before it was seen up to
    // its frame in the file.
    QVector<int> lostAtFlash;
    for (int k = 0; k < a.flashes.size() && k < r.referenceFlashes.size(); ++k)
        lostAtFlash << a.repeatedBetween(r.referenceFlashes[k], a.flashes[k]);
    const Spread offset = Spread::of(r.apart), picture = Spread::of(r.pictureLate), sound = Spread::of(r.soundLate);
    const int lost = engine.lostFrames();
    int staleAt = -1, excused = 0;
    // The X server's stalls: those the reference saw, and the grabs of the engine it answered
    // late (the engine's pictures wait for it as the reference's reads do).
    const QVector<QPair<qint64, qint64>> slowGrabs = engine.screenSource()->slowGrabs();
    const QVector<QPair<qint64, qint64>> stalls = reference.screenStalls() + slowGrabs;
    const int staleRun =
        a.longestStaleRun(window.paintTimes(), base, start, stopAsked, cut, stalls, &staleAt, &excused);
    qDebug().noquote()
        << QStringLiteral(
               "%1: flash - beep in the file less in the reference: median %2 ms, worst %3 ms (%4 flashes "
               "after a repeated picture); picture after the reference: median %5 ms, worst %6 "
               "ms; sound: median %7 ms, worst %8 ms; %9 frames, %10 lost (the picture "
               "before repeated), %11 at most in a row, %12 pictures dropped, %13 repeated in the file, %14 stale in "
               "a row at most")
               .arg(QString::fromLatin1(QTest::currentDataTag()), ms(offset.median), ms(offset.worst))
               .arg(lostAtFlash.size() - lostAtFlash.count(0))
               .arg(ms(picture.median), ms(picture.worst), ms(sound.median), ms(sound.worst))
               .arg(a.probe.frameTimes.size())
               .arg(lost)
               .arg(engine.longestLostRun())
               .arg(engine.droppedPictures())
               .arg(a.repeated)
               .arg(staleRun)
        << QStringLiteral("; the test was held up for %1 ms at most; the X server kept a read of the reference "
                          "waiting over half a frame %2 times, %3 ms at most, and %4 of the engine's grabs (%5 stale "
                          "pictures then, excused)")
               .arg(held)
               .arg(stalls.size() - slowGrabs.size())
               .arg(reference.longestGrabGapMs())
               .arg(slowGrabs.size())
               .arg(excused);
    // The engine cannot grab a screen the X server does not give: a take with many pictures
    // stale in its stalls is taken again.
    if (retake && excused > kMaxExcused) {
        *retake = QStringLiteral("%1 pictures stale while the X server answered nobody").arg(excused);
        return;
    }
    // The picture moves from the first frame on: a frame may lose its picture, never two in
    // a row; a stall of the X server (which the engine's grabs wait for too) excuses a stale
    // picture, a few at most.
    QVERIFY2(staleRun <= kMaxLostRun, qPrintable(QStringLiteral("%1 pictures in a row from picture %2 (at %3 s) show "
                                                                "the window older than it was on the screen")
                                                     .arg(staleRun)
                                                     .arg(staleAt)
                                                     .arg(a.probe.frameTimes.value(staleAt))));
    QVERIFY2(excused <= kMaxExcused,
             qPrintable(QStringLiteral("%1 stale pictures in stalls of the X server").arg(excused)));

    QVERIFY2(r.mismatch.isEmpty(), qPrintable(r.mismatch));
    QCOMPARE(a.flashes.size(), flashes);
    // Nearly every flash is measured (a player the machine held up may sound one late).
    QVERIFY2(r.apart.size() >= flashes - kMaxUnpaired,
             qPrintable(QStringLiteral("%1 of %2 flashes with a beep heard").arg(r.apart.size()).arg(flashes)));

    // The beep just after the countdown's end is in the file, where it was heard.
    QVERIFY2(r0.referenceBeeps.size() == 1 && r0.referenceBeeps.first() > 0,
             qPrintable(QStringLiteral("the beep after the countdown's end heard at %1")
                            .arg(SyncAnalysis::text(r0.referenceBeeps))));
    QVERIFY2(earlyBeeps.size() == 1 && std::fabs(earlyBeeps.first() - r0.referenceBeeps.first()) <= kTolerance,
             qPrintable(QStringLiteral("the beep after the countdown's end is in the file at %1, heard at %2")
                            .arg(SyncAnalysis::text(earlyBeeps), SyncAnalysis::text(r0.referenceBeeps))));
    // Each flash and its beep are as far apart in the file as in the reference, within a
    // frame, and a frame more where the flash's own frame lost its picture.
    for (int p = 0; p < r.apart.size(); ++p) {
        const int k = r.pairedFlash[p];
        QVERIFY2(std::fabs(r.apart[p]) <= kTolerance + qMin(lostAtFlash[k], kMaxLostRun) * kFrame,
                 qPrintable(QStringLiteral("flash %1 (%2 frames lost before it): flash - beep %3 ms off")
                                .arg(k)
                                .arg(lostAtFlash[k])
                                .arg(ms(r.apart[p]))));
    }
    // Each beep is where it was heard; each flash, paired or not, is in the file less than a
    // frame before it showed (it was grabbed after it, and placed at the last frame before the
    // grab came back) and no later than the next frame's grab (and the frame lost at it).
    for (int j = 0; j < r.soundLate.size(); ++j)
        QVERIFY2(std::fabs(r.soundLate[j]) <= kTolerance,
                 qPrintable(QStringLiteral("beep %1: %2 ms off").arg(j).arg(ms(r.soundLate[j]))));
    for (int k = 0; k < flashes; ++k) {
        QVERIFY2(r.pictureLate[k] >= -kFrame - 0.002,
                 qPrintable(QStringLiteral("flash %1: in the file %2 ms early").arg(k).arg(ms(-r.pictureLate[k]))));
        QVERIFY2(r.pictureLate[k] <= kTolerance + qMin(lostAtFlash[k], kMaxLostRun) * kFrame,
                 qPrintable(QStringLiteral("flash %1: in the file %2 ms late").arg(k).arg(ms(r.pictureLate[k]))));
    }
    // A pause cuts the sound where it cuts the picture: the beeps after it are as late against
    // the reference as those before it.
    if (pauseMs > 0) {
        const double cutAt = double(cut.first - start) / 1000;
        QVector<double> beforeCut, afterCut;
        for (int j = 0; j < r.soundLate.size() && j < r.referenceBeeps.size(); ++j)
            (r.referenceBeeps[j] < cutAt ? beforeCut : afterCut) << r.soundLate[j];
        const double shift = Spread::of(afterCut).median - Spread::of(beforeCut).median;
        qDebug().noquote() << QStringLiteral("sound against the reference: median %1 ms before the pause (%2 beeps), "
                                             "%3 ms after it (%4 beeps)")
                                  .arg(ms(Spread::of(beforeCut).median))
                                  .arg(beforeCut.size())
                                  .arg(ms(Spread::of(afterCut).median))
                                  .arg(afterCut.size());
        QVERIFY2(beforeCut.size() >= 3 && afterCut.size() >= 3 && std::fabs(shift) <= kPauseShift,
                 qPrintable(QStringLiteral("the sound after the pause sits %1 ms off where it sat before it against "
                                           "the reference (%2 and %3 beeps on either side)")
                                .arg(ms(shift))
                                .arg(beforeCut.size())
                                .arg(afterCut.size())));
    }
    // Each picture sits at its grab time: less than a frame before the time the window painted
    // on it (a grab goes to the last frame before it came back).
    for (int i = 0; i < a.shown.size(); ++i) {
        if (a.shown[i] < 0)
            continue;
        const QVector<qint64> painted = cutOut({base + a.shown[i]}, cut);
        if (painted.isEmpty())
            QFAIL(qPrintable(QStringLiteral("picture %1 at %2 s shows the window during the pause")
                                 .arg(i)
                                 .arg(a.probe.frameTimes[i])));
        const double paintedAt = double(painted.first() - start) / 1000;
        QVERIFY2(a.probe.frameTimes[i] >= paintedAt - kFrame - 0.002,
                 qPrintable(QStringLiteral("picture %1 at %2 s shows the window at %3 s")
                                .arg(i)
                                .arg(a.probe.frameTimes[i])
                                .arg(paintedAt)));
    }
    // One picture every frame from time 0, as long as the sound and as the take less its pause.
    for (int i = 0; i < a.probe.frameTimes.size(); ++i)
        QVERIFY2(std::fabs(a.probe.frameTimes[i] - i * kFrame) < 0.001, qPrintable(QString::number(i)));
    QVERIFY2(std::fabs(a.probe.audioStart) < 0.001, qPrintable(QString::number(a.probe.audioStart)));
    QVERIFY2(std::fabs(a.videoSeconds - a.audioSeconds) <= kTolerance,
             qPrintable(QStringLiteral("video %1 s, audio %2 s").arg(a.videoSeconds).arg(a.audioSeconds)));
    // (The speakers' sound counts as captured when it is heard, the sink's latency after the stop.)
    const double recorded = double(stopAsked - start - qMax<qint64>(0, cut.second - cut.first)) / 1000;
    QVERIFY2(a.videoSeconds >= recorded - 2 * kFrame && a.videoSeconds <= recorded + 0.5,
             qPrintable(QStringLiteral("video %1 s of %2 s recorded").arg(a.videoSeconds).arg(recorded)));

    // A frame without a new picture in time is counted and logged, and shows in the file as
    // a repeated picture (the window may have repeated more itself: it can pause under load).
    QVERIFY2(a.repeated >= lost, qPrintable(QStringLiteral("%1 repeated, %2 lost").arg(a.repeated).arg(lost)));
    const QRegularExpression line(
        QStringLiteral("CaptureManager::run (\\d+) frames, (\\d+) lost.* at most (\\d+) frames lost in a row"));
    QRegularExpressionMatch last;
    for (auto it = line.globalMatch(QString::fromLocal8Bit(appLog(m_appDir.path()))); it.hasNext();)
        last = it.next();
    QVERIFY(last.hasMatch());
    QCOMPARE(last.captured(1).toInt(), a.probe.frameTimes.size());
    QCOMPARE(last.captured(2).toInt(), lost);
    QCOMPARE(last.captured(3).toInt(), engine.longestLostRun());
}

// The microphone's take by this program on two processors of its own that two busy loops keep
// busy.
void TestCaptureSync::inStepOnTwoBusyCores()
{
    const QString processors = twoOwnProcessors();
    QVERIFY(!processors.isEmpty());
    qDebug().noquote() << "on processors" << processors;
    const QStringList cores{QStringLiteral("-c"), processors};
    for (int i = 0; i < 2; ++i) {
        QVERIFY(startHelper(QStringLiteral("taskset"), cores + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                                           QStringLiteral("while :; do :; done")}));
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("taskset"), cores + QStringList{QCoreApplication::applicationFilePath(),
                                                               QStringLiteral("inStep:") + kMicrophoneRow});
    QVERIFY(child.waitForStarted(5000));
    const bool ended = child.waitForFinished(400000);
    endProcesses(m_helpers);
    QVERIFY(ended);
    const QString output = QString::fromLocal8Bit(child.readAll());
    for (const QString &l : output.split(QLatin1Char('\n'))) {
        if (l.startsWith(QLatin1String("QDEBUG")) || l.startsWith(QLatin1String("QWARN")) ||
            l.startsWith(QLatin1String("FAIL")) || l.contains(QLatin1String("Loc:")))
            qDebug().noquote() << "two busy cores:" << l;
    }
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!passed)
        qDebug().noquote() << output;
    QVERIFY(passed);
}

QTEST_MAIN(TestCaptureSync)
#include "test_capturesync.moc"
