// The road from a recording request to the start of a recording, with the machine's answers
// (capture source, host look-up, microphone) and the recording bar's steps replaced.
#include "ExpandBar.h"
#include "Globals.h"
#include "ScreenRecordWidget.h"
#include "StartBar.h"
#include "TestSupport.h"
#include "TouchButton.h"
#include "WebEngineView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// How a look-up answers: at once, after a delay, or never.
enum class Lookup { Ok, Fails, Never };

// Answers the next modal box: 0 OK, 1 cancel, -1 its close button. Records the subject.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(int answer)
        : m_answer(answer)
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            auto *subject = box->findChild<QLabel *>(QStringLiteral("label_subject"));
            subjects << (subject ? subject->text() : QString());
            const char *name = m_answer == 0 ? "btn_ok" : m_answer == 1 ? "btn_cancel" : "btn_close";
            if (auto *b = box->findChild<QAbstractButton *>(QLatin1String(name)))
                b->click();
            else
                box->close();
        });
        m_poll.start();
    }
    QStringList subjects;

private:
    int m_answer;
    QTimer m_poll;
};
} // namespace

class TestRecordRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void road_data();
    void road();
    void loginThenRecord();
    void lookupBoundedByFiveSeconds();
    void lateAnswerNeverReachesALaterCheck();
    void secondRequestDuringTheRoadIsIgnored();
    void closedCountdownStopsTheSources();
    void recordingBarCloseBringsTheButtonsBack();

private:
    void setUpRoad(bool captureAtFirst, bool registrarRegisters, Lookup lookup, bool microphone);
    int logCount(const QByteArray &line) const { return appLog(m_dir->path()).count(line); }

    std::unique_ptr<TestAppDir> m_dir;
    StartBar *m_bar = nullptr;
    bool m_capture = false;
    int m_registrarRuns = 0;
    int m_countdowns = 0;
    int m_starts = 0;
    bool m_countdownEnds = true;
    QStringList m_steps;
    QList<int> m_logins;
    QList<std::function<void(const QHostInfo &)>> m_pendingAnswers;
    QStringList m_lookedUp;
};

void TestRecordRoad::initTestCase()
{
    Globals::initResources();
    Globals::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
}

void TestRecordRoad::init()
{
    m_dir = std::make_unique<TestAppDir>();
    // The web service's host is what the check looks up.
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    Globals::setUserLoginWXId(QString());
    m_bar = new StartBar;
    m_registrarRuns = m_countdowns = m_starts = 0;
    m_countdownEnds = true;
    m_steps.clear();
    m_logins.clear();
    m_pendingAnswers.clear();
    m_lookedUp.clear();
}

void TestRecordRoad::cleanup()
{
    delete m_bar;
    m_bar = nullptr;
    Globals::setUserLoginWXId(QString());
    m_dir.reset();
}

void TestRecordRoad::setUpRoad(bool captureAtFirst, bool registrarRegisters, Lookup lookup, bool microphone)
{
    m_capture = captureAtFirst;
    StartBar::RecordRoad &r = m_bar->road;
    r.captureSourcePresent = [this] { return m_capture; };
    r.runRegistrar = [this, registrarRegisters] {
        ++m_registrarRuns;
        m_capture = registrarRegisters;
    };
    r.hostLookup = [this, lookup](const QString &host, const std::function<void(const QHostInfo &)> &answer) {
        m_lookedUp << host;
        if (lookup == Lookup::Never) {
            m_pendingAnswers << answer;
            return;
        }
        QHostInfo info;
        if (lookup == Lookup::Fails)
            info.setError(QHostInfo::HostNotFound);
        // Answers from the event loop, as the resolver does.
        QTimer::singleShot(20, m_bar, [answer, info] { answer(info); });
    };
    r.microphonePresent = [microphone] { return microphone; };
    r.prepareRecording = [this] { m_steps << QStringLiteral("prepare"); };
    r.countdown = [this] {
        ++m_countdowns;
        m_steps << QStringLiteral("countdown");
        return m_countdownEnds;
    };
    r.cancelRecording = [this] { m_steps << QStringLiteral("cancel"); };
    r.startRecording = [this] {
        ++m_starts;
        m_steps << QStringLiteral("start");
    };
    r.openLogin = [this](int source) { m_logins << source; };
}

void TestRecordRoad::road_data()
{
    QTest::addColumn<bool>("capture");
    QTest::addColumn<bool>("registrarRegisters");
    QTest::addColumn<int>("lookup");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<int>("answer"); // to every box shown
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("registrarRuns");
    QTest::addColumn<int>("offlineLines");
    QTest::addColumn<int>("starts");
    QTest::addColumn<QList<int>>("logins");

    const QString loginBox = QStringLiteral("You have not logged in yet");
    const QString micBox = QStringLiteral("Microphone is not connected");
    const int ok = int(Lookup::Ok), fails = int(Lookup::Fails);
    QTest::newRow("logged in, online") << true << false << ok << true << true << 0 << QStringList() << 0 << 0 << 1
                                       << QList<int>();
    QTest::newRow("capture missing, then registered")
        << false << true << ok << true << true << 0 << QStringList() << 1 << 0 << 1 << QList<int>();
    QTest::newRow("capture missing, registrar in vain")
        << false << false << ok << true << true << 0 << QStringList() << 1 << 0 << 0 << QList<int>();
    QTest::newRow("look-up fails: no prompt")
        << true << false << fails << false << true << 0 << QStringList() << 0 << 1 << 1 << QList<int>();
    QTest::newRow("logged out, Start Record")
        << true << false << ok << false << true << 0 << QStringList{loginBox} << 0 << 0 << 1 << QList<int>();
    QTest::newRow("logged out, Log in") << true << false << ok << false << true << 1 << QStringList{loginBox} << 0 << 0
                                        << 0 << QList<int>{3};
    QTest::newRow("logged out, box closed")
        << true << false << ok << false << true << -1 << QStringList{loginBox} << 0 << 0 << 0 << QList<int>();
    QTest::newRow("no microphone, Continue")
        << true << false << ok << true << false << 0 << QStringList{micBox} << 0 << 0 << 1 << QList<int>();
    QTest::newRow("no microphone, box closed")
        << true << false << ok << true << false << -1 << QStringList{micBox} << 0 << 0 << 0 << QList<int>();
    QTest::newRow("offline and no microphone, Continue")
        << true << false << fails << false << false << 0 << QStringList{micBox} << 0 << 1 << 1 << QList<int>();
}

void TestRecordRoad::road()
{
    QFETCH(bool, capture);
    QFETCH(bool, registrarRegisters);
    QFETCH(int, lookup);
    QFETCH(bool, loggedIn);
    QFETCH(bool, microphone);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(int, registrarRuns);
    QFETCH(int, offlineLines);
    QFETCH(int, starts);
    QFETCH(QList<int>, logins);
    setUpRoad(capture, registrarRegisters, Lookup(lookup), microphone);
    if (loggedIn)
        Globals::setUserLoginWXId(QStringLiteral("union-1"));
    QSignalSpy hidden(m_bar, &StartBar::boardviewSecBarRecordBtnHide);
    BoxAnswerer answerer(answer);

    m_bar->onScreenRecorder();

    QCOMPARE(answerer.subjects, boxes);
    QCOMPARE(m_registrarRuns, registrarRuns);
    QCOMPARE(logCount("无网络连接"), offlineLines);
    QCOMPARE(m_countdowns, starts);
    QCOMPARE(m_starts, starts);
    // The sources start with the countdown, the recording at its end.
    QCOMPARE(m_steps, (starts ? QStringList{"prepare", "countdown", "start"} : QStringList()));
    QCOMPARE(hidden.count(), starts);
    QCOMPARE(m_bar->expandBar->toolButtonRecorder->isHidden(), starts == 1);
    QCOMPARE(m_logins, logins);
    if (registrarRuns && !starts)
        QCOMPARE(logCount("Screen capture source missing: recording not started"), 1);
    // The check asks for the web service's host, and only when the capture source is there.
    QCOMPARE(m_lookedUp, (capture || registrarRegisters) ? QStringList{QStringLiteral("127.0.0.1")} : QStringList());
}

// "Log in" opens the cloud disk's login; its success starts the recording.
void TestRecordRoad::loginThenRecord()
{
    setUpRoad(true, false, Lookup::Ok, true);
    {
        BoxAnswerer answerer(1);
        m_bar->onScreenRecorder();
    }
    QCOMPARE(m_logins, QList<int>{3});
    QCOMPARE(m_starts, 0);
    emit m_bar->webEngineView->sig_loginSuccessedByRecord();
    QCOMPARE(m_countdowns, 1);
    QCOMPARE(m_starts, 1);
}

void TestRecordRoad::lookupBoundedByFiveSeconds()
{
    setUpRoad(true, false, Lookup::Never, true);
    QCOMPARE(m_bar->road.lookupTimeoutMs, 5000);
    QElapsedTimer t;
    t.start();
    m_bar->onScreenRecorder();
    const qint64 elapsed = t.elapsed();
    QVERIFY2(elapsed >= 4990 && elapsed < 6500, QByteArray::number(elapsed).constData());
    QCOMPARE(logCount("无网络连接"), 1);
    QCOMPARE(m_starts, 1);
}

void TestRecordRoad::lateAnswerNeverReachesALaterCheck()
{
    setUpRoad(true, false, Lookup::Never, true);
    m_bar->road.lookupTimeoutMs = 300;
    m_bar->onScreenRecorder(); // times out: its answer is still to come
    QCOMPARE(m_pendingAnswers.size(), 1);
    QCOMPARE(m_starts, 1);
    m_bar->screenRecordWidget->hide();

    // The second check waits; the first check's answer arrives meanwhile, good news that
    // would bring the login prompt if it were taken.
    const auto firstAnswer = m_pendingAnswers.first();
    QTimer::singleShot(100, m_bar, [firstAnswer] { firstAnswer(QHostInfo()); });
    BoxAnswerer answerer(0);
    QElapsedTimer t;
    t.start();
    m_bar->onScreenRecorder();
    QVERIFY(t.elapsed() >= 290);
    QCOMPARE(answerer.subjects, QStringList());
    QCOMPARE(logCount("无网络连接"), 2);
    QCOMPARE(m_starts, 2);
    // Answers after the wait change nothing either.
    QSignalSpy finished(m_bar, &StartBar::evenloopFinished);
    for (const auto &late : m_pendingAnswers)
        late(QHostInfo());
    QCOMPARE(finished.count(), 0);
}

// The waits run the event loop: a request that comes in meanwhile does not start a second road.
void TestRecordRoad::secondRequestDuringTheRoadIsIgnored()
{
    setUpRoad(true, false, Lookup::Ok, true);
    Globals::setUserLoginWXId(QStringLiteral("union-1"));
    m_bar->road.countdown = [this] {
        ++m_countdowns;
        m_bar->onScreenRecorder();
        emit m_bar->startRecord();
        emit m_bar->webEngineView->sig_loginSuccessedByRecord();
        return true;
    };
    m_bar->onScreenRecorder();
    QCOMPARE(m_countdowns, 1);
    QCOMPARE(m_starts, 1);
    QVERIFY(logCount("Recording request ignored") >= 3);
}

// A countdown closed before its end starts no recording and ends the sources it started.
void TestRecordRoad::closedCountdownStopsTheSources()
{
    setUpRoad(true, false, Lookup::Ok, true);
    Globals::setUserLoginWXId(QStringLiteral("union-1"));
    m_countdownEnds = false;
    QSignalSpy hidden(m_bar, &StartBar::boardviewSecBarRecordBtnHide);
    m_bar->onScreenRecorder();
    QCOMPARE(m_steps, (QStringList{"prepare", "countdown", "cancel"}));
    QCOMPARE(m_starts, 0);
    QCOMPARE(hidden.count(), 0);
    QVERIFY(!m_bar->expandBar->toolButtonRecorder->isHidden());
}

void TestRecordRoad::recordingBarCloseBringsTheButtonsBack()
{
    setUpRoad(true, false, Lookup::Ok, true);
    Globals::setUserLoginWXId(QStringLiteral("union-1"));
    QSignalSpy shown(m_bar, &StartBar::boardciewSecBarRecordBtnShow);
    emit m_bar->startRecord(); // the whiteboard's record button
    QCOMPARE(m_starts, 1);
    QVERIFY(m_bar->expandBar->toolButtonRecorder->isHidden());
    emit m_bar->screenRecordWidget->closeWidget();
    QVERIFY(!m_bar->expandBar->toolButtonRecorder->isHidden());
    QCOMPARE(shown.count(), 1);
}

QTEST_MAIN(TestRecordRoad)
#include "test_recordroad.moc"
