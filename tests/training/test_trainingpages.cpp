#include "AppResources.h"
#include "DemosView.h"
#include "DeviceCommandLine.h"
#include "DeviceSimulator.h"
#include "FfmpegStream.h"
#include "FileListBar.h"
#include "GroupingView.h"
#include "MessageBoxAnswerer.h"
#include "NetworkAccess.h"
#include "Screenshots.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TouchButton.h"
#include "TrainingBar.h"
#include "TrainingWidget.h"
#include "VLCGroupingControl.h"
#include "VLCGroupingPlayer.h"
#include "VideoApi.h"
#include "ViewRecordBtnWidget.h"
#include "VlcMedia.h"
#include "VlcMediaPlayer.h"
#include "VlcWidgetVideo.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

// The demonstration and group practice pages against the device stand-in: the commands
// they send, the recording they follow, the question when leaving, device failures.
class TestTrainingPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void demosStartsLiveAndPlays();
    void recordingFollowsTheDevice();
    void recordAfterStopTimeoutStartsNothing();
    void lateRecordStartIsFollowed_data();
    void lateRecordStartIsFollowed();
    void leavingDuringALateStartStopsIt();
    void silentDeviceIsTold_data();
    void silentDeviceIsTold();
    void groupingStartsAndSelectsChannels();
    void leavingWhileRecordingAsks_data();
    void leavingWhileRecordingAsks();
    void deviceFailures_data();
    void deviceFailures();
    void leavingDuringStart();
    void reopenedWhileACommandWaits_data();
    void reopenedWhileACommandWaits();
    void selectionsWhileACommandWaits();
    void noDeviceAddressSendsNothing();
    void doubleTapsSendOneCommand();
    void reviewAndFilePagesOpenFromTheBar();
    void screenshots_data();
    void screenshots();

private:
    // The device's request log as "path[?query] body" lines.
    QStringList commands() const;
    // Runs act (from the event loop) once the device has received that command (as its
    // request number from or later).
    void whenDeviceGot(const QString &command, std::function<void()> act, int from = 0);
    QJsonObject deviceState() const { return m_device->state(); }

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
    std::unique_ptr<TrainingBar> m_bar;
};

// Lists compared as text, so that a failure shows both.
#define QCOMPARE_LINES(actual, expected) QCOMPARE((actual).join(QLatin1Char('\n')), (expected).join(QLatin1Char('\n')))

namespace {

using namespace DeviceRequest;

QString recorderMask(bool first, bool second, bool third)
{
    auto b = [](bool v) { return QString::fromLatin1(v ? "true" : "false"); };
    return QStringLiteral("/action/SetChannelTopic?cmd=record "
                          "{\"ChannelRecordSettings\":[{\"ChannelName\":\"computer\",\"FileEnable\":\"%1\","
                          "\"FileName\":\"teacher\",\"UniqueName\":\"1\"},{\"ChannelName\":\"teacher\","
                          "\"FileEnable\":\"%2\",\"FileName\":\"student1\",\"UniqueName\":\"2\"},"
                          "{\"ChannelName\":\"student\",\"FileEnable\":\"%3\",\"FileName\":\"student2\","
                          "\"UniqueName\":\"3\"}]}")
        .arg(b(first), b(second), b(third));
}

double litShare(const QImage &image)
{
    if (image.isNull())
        return 0;
    int lit = 0, n = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4, ++n)
            lit += qGray(image.pixel(x, y)) > 40;
    return n ? double(lit) / n : 0;
}

bool playing(VLCGroupingPlayer *tile)
{
    return waitUntil([&] { return litShare(tile->videoWidget()->currentFrame()) > 0.01; }, 5000);
}

// One tick of a page's one-second clock, without waiting a second.
void tick(QTimer *clock, int times)
{
    for (int i = 0; i < times; ++i)
        QVERIFY(QMetaObject::invokeMethod(clock, "timeout"));
}

QToolButton *toolButton(ViewRecordBtnWidget *bar, const char *name)
{
    return bar->findChild<QToolButton *>(QLatin1String(name));
}

bool realClick(const QPoint &p, int repeat = 1)
{
    return runXdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                       QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
                       QStringLiteral("--delay"), QStringLiteral("90"), QStringLiteral("1")});
}

// A selection press on a tile: two presses within the double-press interval.
void doublePress(VLCGroupingPlayer *tile)
{
    QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::qWait(100);
    QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(100, 100));
}

// One row for each live page.
void addPageRows()
{
    QTest::addColumn<int>("page");
    QTest::newRow("demonstration") << int(TrainingBar::DemosPage);
    QTest::newRow("group practice") << int(TrainingBar::GroupingPage);
}

QPoint centreOf(QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

bool keepScreenArea(const QRect &r, const QString &name)
{
    const QString dir = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    return QDir().mkpath(dir) && QGuiApplication::primaryScreen()
                                     ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                                     .save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

QStringList TestTrainingPages::commands() const
{
    return m_device->requests();
}

void TestTrainingPages::whenDeviceGot(const QString &command, std::function<void()> act, int from)
{
    m_device->whenReceived(command, this, std::move(act), from);
}

void TestTrainingPages::initTestCase()
{
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    m_dir.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(QString(), true), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
    m_bar.reset(new TrainingBar);
}

void TestTrainingPages::init()
{
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
    QVERIFY(m_device->reset());
    QCursor::setPos(0, 0);
}

void TestTrainingPages::cleanup()
{
    // Leave whatever page a case opened, without questions.
    if (m_bar->demosView()->isRecording()) {
        MessageBoxAnswerer stop(true);
        m_bar->demosView()->stop();
    }
    if (m_bar->groupingView()->isRecording()) {
        MessageBoxAnswerer stop(true);
        m_bar->groupingView()->stop();
    }
    const int current = m_bar->trainingWidget()->currentIndex();
    if (current == TrainingBar::DemosPage)
        m_bar->demosView()->onQuitTraining();
    else if (current == TrainingBar::GroupingPage)
        m_bar->groupingView()->onClose();
    QCOMPARE(m_bar->trainingWidget()->currentIndex(), int(TrainingBar::EmptyPage));
    // A page's last commands wait for a late answer: they go before the next case starts.
    QVERIFY(waitUntil(DeviceCommandLine::allIdle, 3 * VideoApi::kTimeoutMs));
}

void TestTrainingPages::cleanupTestCase()
{
    m_bar.reset();
    QVERIFY(waitUntil([] { return FfmpegStream::runningThreads() == 0; }, 5000));
}

void TestTrainingPages::demosStartsLiveAndPlays()
{
    m_bar->switchToDemosView();
    DemosView *demos = m_bar->demosView();
    QVERIFY(m_bar->trainingWidget()->isVisible());
    QCOMPARE(m_bar->trainingWidget()->currentIndex(), int(TrainingBar::DemosPage));
    QCOMPARE_LINES(commands(), (QStringList{kStartLive, kDupRtsp, mainChn(1), recorderMask(true, false, false)}));
    const QJsonObject state = deviceState();
    QCOMPARE(state.value(QStringLiteral("live")).toBool(), true);
    QCOMPARE(state.value(QStringLiteral("dupRtsp")).toBool(), true);
    QCOMPARE(state.value(QStringLiteral("mainChn")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("mask")).toInt(), 1);
    QVERIFY(demos->isLiveOn());
    QVERIFY(demos->videoTile()->media()->currentLocation().endsWith(QLatin1String(":554/film")));
    QVERIFY(playing(demos->videoTile()));
    QVERIFY(demos->toolBar()->isVisible());
    QCOMPARE(demos->toolBar()->currentPage(), 0);

    // Quit: the page closes and live mode ends.
    QSignalSpy closed(demos, &DemosView::closeView);
    toolButton(demos->toolBar(), "toolButtonQuitRecord")->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_bar->trainingWidget()->isVisible());
    QCOMPARE(commands().last(), kStopLive);
    QCOMPARE(deviceState().value(QStringLiteral("live")).toBool(), false);
}

// Record, pause, continue and stop on both live pages, each following the device's state.
void TestTrainingPages::recordingFollowsTheDevice()
{
    for (int page : {int(TrainingBar::DemosPage), int(TrainingBar::GroupingPage)}) {
        QVERIFY(m_device->reset());
        QWidget *view = m_bar->page(page);
        ViewRecordBtnWidget *toolBar =
            page == TrainingBar::DemosPage ? m_bar->demosView()->toolBar() : m_bar->groupingView()->toolBar();
        QTimer *clock =
            page == TrainingBar::DemosPage ? m_bar->demosView()->recordTimer() : m_bar->groupingView()->recordTimer();
        page == TrainingBar::DemosPage ? m_bar->switchToDemosView() : m_bar->switchToGroupingView();
        QVERIFY(view->isVisible());
        // Something left running on the device is stopped first.
        m_device->state(QJsonObject{{QStringLiteral("record"), QStringLiteral("running")}});
        const int before = commands().size();
        auto record = [&] { return deviceState().value(QStringLiteral("record")).toString(); };

        QTest::qWait(QApplication::doubleClickInterval());
        toolButton(toolBar, "toolButtonStartRecord")->click();
        QCOMPARE_LINES(commands().mid(before), (QStringList{kStopRecord, kStartRecord}));
        QCOMPARE(record(), QStringLiteral("running"));
        QCOMPARE(toolBar->currentPage(), 1);
        QVERIFY(clock->isActive());
        tick(clock, 10);
        QCOMPARE(toolBar->recordTimeText(), QStringLiteral("00:00:10"));

        QTest::qWait(QApplication::doubleClickInterval());
        toolButton(toolBar, "toolButtonPauseRecord")->click();
        QCOMPARE(commands().last(), kPauseRecord);
        QCOMPARE(record(), QStringLiteral("paused"));
        QVERIFY(!clock->isActive());
        QCOMPARE(toolButton(toolBar, "toolButtonPauseRecord")->text(), QStringLiteral(" continue"));
        QCOMPARE(toolBar->recordTimeText(), QStringLiteral("00:00:10"));

        QTest::qWait(QApplication::doubleClickInterval());
        toolButton(toolBar, "toolButtonPauseRecord")->click();
        QCOMPARE(commands().last(), kContinueRecord);
        QCOMPARE(record(), QStringLiteral("running"));
        QVERIFY(clock->isActive());
        tick(clock, 5);
        QCOMPARE(toolBar->recordTimeText(), QStringLiteral("00:00:15"));

        QTest::qWait(QApplication::doubleClickInterval());
        toolButton(toolBar, "toolButtonStopRecord")->click();
        QCOMPARE(commands().last(), kStopRecord);
        QCOMPARE(record(), QStringLiteral("idle"));
        QCOMPARE(toolBar->currentPage(), 0);
        QCOMPARE(toolBar->recordTimeText(), QStringLiteral("00:00:00"));
        QVERIFY(!clock->isActive());

        // A device that refuses the recording: the page stays live and shows nothing new.
        QVERIFY(
            m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("status")},
                                                     {QStringLiteral("path"), QStringLiteral("/action/SetRecordTopic")},
                                                     {QStringLiteral("status"), 200},
                                                     {QStringLiteral("body"), QStringLiteral("FAILED")},
                                                     {QStringLiteral("count"), 2}}));
        QTest::qWait(QApplication::doubleClickInterval());
        toolButton(toolBar, "toolButtonStartRecord")->click();
        QCOMPARE_LINES(commands().mid(commands().size() - 2), (QStringList{kStopRecord, kStartRecord}));
        QCOMPARE(toolBar->currentPage(), 0);
        QCOMPARE(record(), QStringLiteral("idle"));
    }
}

// The first stopRecord of a recording start times out: nothing starts, the time-out is
// told, and the tool bar takes taps again.
void TestTrainingPages::recordAfterStopTimeoutStartsNothing()
{
    m_bar->switchToDemosView();
    DemosView *demos = m_bar->demosView();
    QVERIFY(demos->isLiveOn());
    QVERIFY(m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("hang")},
                                                     {QStringLiteral("path"), QStringLiteral("/action/SetRecordTopic")},
                                                     {QStringLiteral("count"), 1}}));
    const int before = commands().size();
    QElapsedTimer t;
    t.start();
    toolButton(demos->toolBar(), "toolButtonStartRecord")->click();
    QVERIFY(t.elapsed() >= 4900 && t.elapsed() < 6000);
    QCOMPARE_LINES(commands().mid(before), QStringList{kStopRecord});
    QVERIFY(!demos->isRecording());
    QCOMPARE(demos->toolBar()->currentPage(), 0);
    QVERIFY(demos->toolBar()->isEnabled());
    QCOMPARE(demos->videoTile()->message(),
             QStringLiteral("Request timeout, please check network connection or IP Settings"));
    QVERIFY(demos->videoTile()->messageLabel()->isVisible());
    QCOMPARE(deviceState().value(QStringLiteral("record")).toString(), QStringLiteral("idle"));
}

void TestTrainingPages::lateRecordStartIsFollowed_data()
{
    addPageRows();
}

// The device starts recording only after the client's time-out: the page tells the time-out,
// then follows the device's late answer and shows the recording, which the stop ends.
void TestTrainingPages::lateRecordStartIsFollowed()
{
    QFETCH(int, page);
    const bool demos = page == TrainingBar::DemosPage;
    demos ? m_bar->switchToDemosView() : m_bar->switchToGroupingView();
    ViewRecordBtnWidget *toolBar = demos ? m_bar->demosView()->toolBar() : m_bar->groupingView()->toolBar();
    VLCGroupingPlayer *tile = demos ? m_bar->demosView()->videoTile() : m_bar->groupingView()->teacherTile();
    auto recording = [&] { return demos ? m_bar->demosView()->isRecording() : m_bar->groupingView()->isRecording(); };
    QVERIFY(demos ? m_bar->demosView()->isLiveOn() : m_bar->groupingView()->isLiveOn());
    QVERIFY(m_device->delayCommand(QStringLiteral("startRecord"), VideoApi::kTimeoutMs + 1500));
    const int before = commands().size();
    QTest::qWait(QApplication::doubleClickInterval());
    toolButton(toolBar, "toolButtonStartRecord")->click();
    QCOMPARE(tile->message(), QStringLiteral("Request timeout, please check network connection or IP Settings"));
    QVERIFY(!recording());
    QVERIFY(waitUntil(recording, 2 * VideoApi::kTimeoutMs));
    QCOMPARE(deviceState().value(QStringLiteral("record")).toString(), QStringLiteral("running"));
    QCOMPARE(toolBar->currentPage(), 1);
    QVERIFY(demos ? m_bar->demosView()->recordTimer()->isActive() : m_bar->groupingView()->recordTimer()->isActive());

    QTest::qWait(QApplication::doubleClickInterval());
    toolButton(toolBar, "toolButtonStopRecord")->click();
    QCOMPARE_LINES(commands().mid(before), (QStringList{kStopRecord, kStartRecord, kStopRecord}));
    QCOMPARE(deviceState().value(QStringLiteral("record")).toString(), QStringLiteral("idle"));
    QCOMPARE(toolBar->currentPage(), 0);
}

// The teacher leaves the page at the time-out of a start the device carries out later: the
// stop that leaving sends reaches the device after that start, and nothing records.
void TestTrainingPages::leavingDuringALateStartStopsIt()
{
    m_bar->switchToDemosView();
    DemosView *demos = m_bar->demosView();
    QVERIFY(demos->isLiveOn());
    QVERIFY(m_device->delayCommand(QStringLiteral("startRecord"), VideoApi::kTimeoutMs + 1500));
    const int before = commands().size();
    QTest::qWait(QApplication::doubleClickInterval());
    toolButton(demos->toolBar(), "toolButtonStartRecord")->click();
    QVERIFY(!demos->isRecording());
    QElapsedTimer t;
    t.start();
    demos->onQuitTraining();
    QVERIFY(t.elapsed() < 1000);
    QCOMPARE(m_bar->trainingWidget()->currentIndex(), int(TrainingBar::EmptyPage));
    QVERIFY(waitUntil(DeviceCommandLine::allIdle, 3 * VideoApi::kTimeoutMs));
    QCOMPARE_LINES(commands().mid(before), (QStringList{kStopRecord, kStartRecord, kStopRecord, kStopLive}));
    QCOMPARE(deviceState().value(QStringLiteral("record")).toString(), QStringLiteral("idle"));
    QCOMPARE(deviceState().value(QStringLiteral("live")).toBool(), false);
}

// A device that never answers a command of the group practice page: the page tells it at the
// client's time-out, keeps showing what the device last confirmed, and the teacher's next
// choice reaches the device no later than one more time-out after.
void TestTrainingPages::silentDeviceIsTold_data()
{
    QTest::addColumn<QString>("silent"); // the command the device never answers
    QTest::addColumn<bool>("recordFirst");
    QTest::addColumn<QString>("press"); // "record", "pause", "stop" or "B" (double press on tile B)
    QTest::addColumn<QString>("request"); // as the device logs the silent command
    QTest::newRow("record") << "startRecord" << false << "record" << kStartRecord;
    QTest::newRow("pause") << "pauseRecord" << true << "pause" << kPauseRecord;
    QTest::newRow("stop") << "stopRecord" << true << "stop" << kStopRecord;
    QTest::newRow("a channel") << "mainChn" << false << "B" << mainChn(2);
}

void TestTrainingPages::silentDeviceIsTold()
{
    QFETCH(QString, silent);
    QFETCH(bool, recordFirst);
    QFETCH(QString, press);
    QFETCH(QString, request);
    m_bar->switchToGroupingView();
    GroupingView *view = m_bar->groupingView();
    ViewRecordBtnWidget *toolBar = view->toolBar();
    if (recordFirst) {
        QTest::qWait(QApplication::doubleClickInterval());
        toolButton(toolBar, "toolButtonStartRecord")->click();
        QVERIFY(view->isRecording());
    }
    const QString record = deviceState().value(QStringLiteral("record")).toString();
    QVERIFY(m_device->delayCommand(silent, DeviceSimulator::kNeverAnswers));
    const int before = commands().size();
    const QString timeout = QStringLiteral("Request timeout, please check network connection or IP Settings");
    QVERIFY(view->teacherTile()->message() != timeout);
    QTest::qWait(QApplication::doubleClickInterval());
    QElapsedTimer clock;
    clock.start();
    if (press == QLatin1String("B"))
        doublePress(view->studentTile(1));
    else
        toolButton(toolBar, press == QLatin1String("record")  ? "toolButtonStartRecord"
                            : press == QLatin1String("pause") ? "toolButtonPauseRecord"
                                                              : "toolButtonStopRecord")
            ->click();
    QVERIFY(waitUntil([&] { return view->teacherTile()->message() == timeout; }, 3 * VideoApi::kTimeoutMs));
    const qint64 toldAt = clock.elapsed();
    QVERIFY2(toldAt < VideoApi::kTimeoutMs + 2000, qPrintable(QString::number(toldAt)));
    QVERIFY(view->teacherTile()->messageLabel()->isVisible());
    // What the device confirmed last: the recording as it was, channel 1 on top.
    QCOMPARE(view->isRecording(), recordFirst);
    QVERIFY(!view->isPaused());
    QCOMPARE(view->teacherTile()->channel(), 1);

    // The next choice goes out once the silent command was given up, and takes effect.
    doublePress(view->studentTile(2));
    QVERIFY(waitUntil([&] { return commands().mid(before).contains(mainChn(3)); }, 4 * VideoApi::kTimeoutMs));
    const qint64 nextAt = clock.elapsed();
    QVERIFY2(nextAt - toldAt < VideoApi::kTimeoutMs + 2000, qPrintable(QString::number(nextAt - toldAt)));
    QVERIFY(waitUntil([&] { return view->teacherTile()->channel() == 3; }, 5000));
    QCOMPARE(deviceState().value(QStringLiteral("mainChn")).toInt(), 3);
    QCOMPARE(deviceState().value(QStringLiteral("record")).toString(), record);
    QCOMPARE(commands().mid(before).count(request), 1);
    // The tool bar offers what the recording can do now.
    QCOMPARE(toolBar->isPaused(), false);
    QCOMPARE(toolBar->currentPage(), recordFirst ? 1 : 0);
}

void TestTrainingPages::groupingStartsAndSelectsChannels()
{
    m_bar->switchToGroupingView();
    GroupingView *view = m_bar->groupingView();
    QCOMPARE_LINES(commands(), (QStringList{kStartLive, kDupRtsp, mainChn(1), recorderMask(true, true, true)}));
    QCOMPARE(deviceState().value(QStringLiteral("mask")).toInt(), 7);
    VLCGroupingPlayer *a = view->studentTile(0);
    VLCGroupingPlayer *b = view->studentTile(1);
    VLCGroupingPlayer *c = view->studentTile(2);
    QVERIFY(a->isSelected() && !b->isSelected() && !c->isSelected());
    QCOMPARE(view->teacherTile()->channel(), 1);
    // The large tile sits at 16:9 in the middle of the height the layout gives it, and stays
    // there when it is fitted again.
    VLCGroupingPlayer *large = view->teacherTile();
    const QRect place = large->geometry();
    QCOMPARE(place.x(), 0);
    QCOMPARE(place.width() * 9, place.height() * 16);
    QCOMPARE(place.y(), (view->height() - place.height()) / 2);
    large->hide();
    large->show();
    QCOMPARE(large->geometry(), place);
    QVERIFY(playing(view->teacherTile()));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(playing(view->studentTile(i)));
        QVERIFY(view->studentTile(i)->media()->currentLocation().endsWith(
            QStringLiteral(":%1/sd_stream%2").arg(1554 + 1000 * (i + 1)).arg(i + 1)));
    }

    // A double press on B puts channel 2 on top.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::qWait(100);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(commands().last(), mainChn(2));
    QCOMPARE(deviceState().value(QStringLiteral("mainChn")).toInt(), 2);
    QVERIFY(b->isSelected() && !a->isSelected() && !c->isSelected());
    QCOMPARE(view->teacherTile()->channel(), 2);
    QCOMPARE(view->teacherTile()->overlay()->title(), view->channelTitle(2));

    // Dragging the column moves the overlays with their tiles.
    QScrollBar *scroll = view->scrollArea()->verticalScrollBar();
    scroll->setValue(120);
    emit view->scrollArea()->sig_moving();
    for (int i = 0; i < 3; ++i) {
        VLCGroupingPlayer *tile = view->studentTile(i);
        QCOMPARE(tile->overlay()->geometry().topLeft(), tile->videoWidget()->mapToGlobal(QPoint(0, 0)));
    }
    scroll->setValue(0);
    emit view->scrollArea()->sig_moving();
    QCOMPARE(a->overlay()->geometry().topLeft(), a->videoWidget()->mapToGlobal(QPoint(0, 0)));

    // Full screen from C: channel 3 twice (full screen, then selection); the column hides.
    const int before = commands().size();
    c->overlay()->fullScreenButton()->click();
    QCOMPARE_LINES(commands().mid(before), (QStringList{mainChn(3), mainChn(3)}));
    QVERIFY(c->isSelected() && !b->isSelected());
    QVERIFY(view->playerList()->isHidden());
    QVERIFY(view->toolBar()->isHidden());
    // And back from the large tile, without a request, to the same place.
    view->teacherTile()->overlay()->fullScreenButton()->click();
    QCOMPARE(commands().size(), before + 2);
    QVERIFY(!view->playerList()->isHidden());
    QVERIFY(view->toolBar()->isVisible());
    QVERIFY(waitUntil([&] { return large->geometry() == place; }, 2000));
}

void TestTrainingPages::leavingWhileRecordingAsks_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("keep");
    QTest::newRow("demos, Cancel keeps it") << int(TrainingBar::DemosPage) << true;
    QTest::newRow("demos, Stop Recording") << int(TrainingBar::DemosPage) << false;
    QTest::newRow("practice, Cancel keeps it") << int(TrainingBar::GroupingPage) << true;
    QTest::newRow("practice, Stop Recording") << int(TrainingBar::GroupingPage) << false;
}

void TestTrainingPages::leavingWhileRecordingAsks()
{
    QFETCH(int, page);
    QFETCH(bool, keep);
    const bool demos = page == TrainingBar::DemosPage;
    demos ? m_bar->switchToDemosView() : m_bar->switchToGroupingView();
    ViewRecordBtnWidget *toolBar = demos ? m_bar->demosView()->toolBar() : m_bar->groupingView()->toolBar();
    QTest::qWait(QApplication::doubleClickInterval());
    toolButton(toolBar, "toolButtonStartRecord")->click();
    QCOMPARE(deviceState().value(QStringLiteral("record")).toString(), QStringLiteral("running"));

    // The teacher opens the bar (a page is open: no names are sent) and picks the other live page.
    const int before = commands().size();
    m_bar->showBar();
    QVERIFY(m_bar->isVisible());
    QCOMPARE(commands().size(), before);
    const int other = demos ? TrainingBar::GroupingPage : TrainingBar::DemosPage;
    // The box's OK button reads "Cancel", its cancel button "Stop Recording".
    MessageBoxAnswerer answer(!keep);
    m_bar->button(other)->click();
    QCOMPARE(answer.boxes,
             QStringList{"End of recording reminder|You are in recording now. Please end recording first"});
    if (keep) {
        QCOMPARE(m_bar->trainingWidget()->currentIndex(), page);
        QVERIFY(m_bar->trainingWidget()->isVisible());
        QVERIFY(m_bar->isVisible());
        QCOMPARE(m_bar->pressedIndex(), page);
        QCOMPARE(commands().size(), before);
        QCOMPARE(deviceState().value(QStringLiteral("record")).toString(), QStringLiteral("running"));
        QCOMPARE(toolBar->currentPage(), 1);
        m_bar->closeBar();
    } else {
        QCOMPARE_LINES(commands().mid(before), (QStringList{kStopRecord, kStopLive, kStartLive, kDupRtsp, mainChn(1),
                                                            recorderMask(true, demos, demos)}));
        QCOMPARE(deviceState().value(QStringLiteral("record")).toString(), QStringLiteral("idle"));
        QCOMPARE(m_bar->trainingWidget()->currentIndex(), other);
        QCOMPARE(toolBar->currentPage(), 0);
        QVERIFY(!m_bar->isVisible());
    }
}

void TestTrainingPages::deviceFailures_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requests");

    const QString timeout = QStringLiteral("Request timeout, please check network connection or IP Settings");
    const QString network = QStringLiteral("Network error, please check network connection or IP Settings");
    const QString server = QStringLiteral("Server exception, please check device");
    const QString live = QStringLiteral("/action/SetLiveTopic");
    const QString channel = QStringLiteral("/action/SetChannelTopic");
    for (int page : {int(TrainingBar::DemosPage), int(TrainingBar::GroupingPage)}) {
        const QByteArray p = page == TrainingBar::DemosPage ? "demos: " : "practice: ";
        QTest::newRow(p + "stalled startLive") << page << "hang" << live << 0 << QString() << timeout << 1;
        QTest::newRow(p + "startLive answers 500") << page << "status" << live << 500 << "OK" << network << 1;
        QTest::newRow(p + "startLive answers FAILED") << page << "status" << live << 200 << "FAILED" << QString() << 4;
    }
    QTest::newRow("demos: dupRtsp answers FAILED")
        << int(TrainingBar::DemosPage) << "status" << channel << 200 << "FAILED" << server << 2;
    QTest::newRow("practice: dupRtsp answers FAILED")
        << int(TrainingBar::GroupingPage) << "status" << channel << 200 << "FAILED" << QString() << 4;
}

// A failing device: the reason on the tiles, no further command, a page that still quits.
void TestTrainingPages::deviceFailures()
{
    QFETCH(int, page);
    QFETCH(QString, mode);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, text);
    QFETCH(int, requests);
    QVERIFY(m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), mode},
                                                     {QStringLiteral("path"), path},
                                                     {QStringLiteral("status"), status},
                                                     {QStringLiteral("body"), body},
                                                     {QStringLiteral("count"), 1}}));
    const bool demos = page == TrainingBar::DemosPage;
    QElapsedTimer elapsed;
    elapsed.start();
    demos ? m_bar->switchToDemosView() : m_bar->switchToGroupingView();
    QVERIFY(elapsed.elapsed() < 6500);
    QCOMPARE(commands().size(), requests);
    VLCGroupingPlayer *tile = demos ? m_bar->demosView()->videoTile() : m_bar->groupingView()->teacherTile();
    ViewRecordBtnWidget *toolBar = demos ? m_bar->demosView()->toolBar() : m_bar->groupingView()->toolBar();
    if (text.isEmpty()) {
        QVERIFY(playing(tile));
    } else {
        QCOMPARE(tile->message(), text);
        QVERIFY(tile->messageLabel()->isVisible());
        if (!demos)
            for (int i = 0; i < 3; ++i)
                QCOMPARE(m_bar->groupingView()->studentTile(i)->message(), text);
        // No live, no recording; the page still quits.
        QTest::qWait(QApplication::doubleClickInterval());
        toolButton(toolBar, "toolButtonStartRecord")->click();
        QCOMPARE(commands().size(), requests);
    }
    QVERIFY(toolBar->isEnabled());
    QTest::qWait(QApplication::doubleClickInterval());
    toolButton(toolBar, "toolButtonQuitRecord")->click();
    QCOMPARE(m_bar->trainingWidget()->currentIndex(), int(TrainingBar::EmptyPage));
}

// The teacher switches pages while the demonstration page still waits for the device:
// the first page ends its live mode and stays dark, the second one runs.
void TestTrainingPages::leavingDuringStart()
{
    QVERIFY(
        m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("delay")},
                                                 {QStringLiteral("path"), QStringLiteral("/action/SetChannelTopic")},
                                                 {QStringLiteral("delayMs"), 1500},
                                                 {QStringLiteral("count"), 1}}));
    bool switched = false;
    whenDeviceGot(kDupRtsp, [&] {
        m_bar->showBar();
        m_bar->switchToGroupingView();
        switched = true;
    });
    m_bar->switchToDemosView();
    QVERIFY(switched);
    // The second page's commands follow the first page's last one.
    QVERIFY(waitUntil(DeviceCommandLine::allIdle, 8000));
    QCOMPARE_LINES(commands(), (QStringList{kStartLive, kDupRtsp, kStopLive, kStartLive, kDupRtsp, mainChn(1),
                                            recorderMask(true, true, true)}));
    QCOMPARE(m_bar->trainingWidget()->currentIndex(), int(TrainingBar::GroupingPage));
    QVERIFY(!m_bar->demosView()->isVisible());
    QVERIFY(!m_bar->demosView()->toolBar()->isVisible());
    QVERIFY(!m_bar->demosView()->videoTile()->mediaPlayer() ||
            m_bar->demosView()->videoTile()->mediaPlayer()->state() != Vlc::Playing);
    QVERIFY(m_bar->groupingView()->isLiveOn());
    QVERIFY(playing(m_bar->groupingView()->teacherTile()));
    QTest::qWait(300);
    QCOMPARE(commands().size(), 7);
}

void TestTrainingPages::reopenedWhileACommandWaits_data()
{
    addPageRows();
}

// Live mode already runs (startLive answers "FAILED"); the teacher leaves while the page's
// dupRtsp waits and opens the page again at once: the second opening sends its own
// commands after the first one's stopLive, and plays once the device has them.
void TestTrainingPages::reopenedWhileACommandWaits()
{
    QFETCH(int, page);
    const bool demos = page == TrainingBar::DemosPage;
    m_device->state(QJsonObject{{QStringLiteral("live"), true}});
    QVERIFY(
        m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("delay")},
                                                 {QStringLiteral("path"), QStringLiteral("/action/SetChannelTopic")},
                                                 {QStringLiteral("delayMs"), 1500},
                                                 {QStringLiteral("count"), 1}}));
    VLCGroupingPlayer *tile = demos ? m_bar->demosView()->videoTile() : m_bar->groupingView()->teacherTile();
    bool reopened = false;
    whenDeviceGot(kDupRtsp, [&] {
        m_bar->showBar();
        demos ? m_bar->demosView()->onQuitTraining() : m_bar->groupingView()->onClose();
        demos ? m_bar->switchToDemosView() : m_bar->switchToGroupingView();
        reopened = true;
    });
    demos ? m_bar->switchToDemosView() : m_bar->switchToGroupingView();
    QVERIFY(reopened);
    QVERIFY(waitUntil(DeviceCommandLine::allIdle, 8000));
    QCOMPARE_LINES(commands(), (QStringList{kStartLive, kDupRtsp, kStopLive, kStartLive, kDupRtsp, mainChn(1),
                                            recorderMask(true, !demos, !demos)}));
    QCOMPARE(deviceState().value(QStringLiteral("live")).toBool(), true);
    QCOMPARE(m_bar->trainingWidget()->currentIndex(), page);
    QVERIFY(demos ? m_bar->demosView()->isLiveOn() : m_bar->groupingView()->isLiveOn());
    QVERIFY(playing(tile));
    QVERIFY(tile->message() != QStringLiteral("Server exception, please check device"));
    QVERIFY(tile->message() != QStringLiteral("Network error, please check network connection or IP Settings"));
}

// Selections and a full-screen press while setChannelTop waits for the device: each goes
// out after it (a newer one in place of one not sent yet), and the large tile shows the
// channel the device was told last, the one whose tile is framed.
void TestTrainingPages::selectionsWhileACommandWaits()
{
    m_bar->switchToGroupingView();
    GroupingView *view = m_bar->groupingView();
    VLCGroupingPlayer *a = view->studentTile(0);
    VLCGroupingPlayer *b = view->studentTile(1);
    VLCGroupingPlayer *c = view->studentTile(2);
    auto delayNextChannel = [&] {
        QVERIFY(m_device->control().setFault(
            QJsonObject{{QStringLiteral("mode"), QStringLiteral("delay")},
                        {QStringLiteral("path"), QStringLiteral("/action/SetFilmViewTopic")},
                        {QStringLiteral("delayMs"), 1500},
                        {QStringLiteral("count"), 1}}));
    };

    // B is chosen and its command waits while meanwhile runs: then the device is told the
    // last choice after B's, and the page shows that channel, framed and on top.
    auto chooseBWhile = [&](const std::function<void()> &meanwhile, VLCGroupingPlayer *last) {
        delayNextChannel();
        const int before = commands().size();
        bool done = false;
        whenDeviceGot(
            mainChn(2),
            [&] {
                meanwhile();
                done = true;
            },
            before);
        doublePress(b);
        QVERIFY(done);
        QVERIFY(waitUntil(DeviceCommandLine::allIdle, 8000));
        QCOMPARE_LINES(commands().mid(before), (QStringList{mainChn(2), mainChn(last->channel())}));
        QCOMPARE(deviceState().value(QStringLiteral("mainChn")).toInt(), last->channel());
        for (VLCGroupingPlayer *tile : {a, b, c})
            QCOMPARE(tile->isSelected(), tile == last);
        QCOMPARE(view->teacherTile()->channel(), last->channel());
        QCOMPARE(view->teacherTile()->overlay()->title(), view->channelTitle(last->channel()));
    };
    // C and then A are chosen meanwhile: A takes C's place, C is never sent.
    chooseBWhile(
        [&] {
            doublePress(c);
            QCOMPARE(view->teacherTile()->channel(), 1);
            doublePress(a);
        },
        a);
    // Full screen on C meanwhile: C goes out after B, the page is full screen.
    chooseBWhile([&] { c->overlay()->fullScreenButton()->click(); }, c);
    QVERIFY(view->playerList()->isHidden());
    view->teacherTile()->overlay()->fullScreenButton()->click();
    QVERIFY(!view->playerList()->isHidden());
}

// A TrainingIP that is no IPv4 address: no request leaves, the page says why.
void TestTrainingPages::noDeviceAddressSendsNothing()
{
    Settings().setOptionValue(QStringLiteral("TrainingIP"), m_device->address() + QStringLiteral(":80"));
    m_bar->showBar();
    m_bar->switchToDemosView();
    QCOMPARE(m_bar->demosView()->videoTile()->message(),
             QStringLiteral("Network error, please check network connection or IP Settings"));
    m_bar->demosView()->onQuitTraining();
    m_bar->switchToGroupingView();
    QCOMPARE(m_bar->groupingView()->teacherTile()->message(),
             QStringLiteral("Network error, please check network connection or IP Settings"));
    m_bar->groupingView()->onClose();
    QTest::qWait(300);
    QCOMPARE_LINES(commands(), QStringList());
}

// Double taps through the X server on every command button: one command each.
void TestTrainingPages::doubleTapsSendOneCommand()
{
    m_bar->switchToDemosView();
    DemosView *demos = m_bar->demosView();
    ViewRecordBtnWidget *toolBar = demos->toolBar();
    QVERIFY(QTest::qWaitForWindowExposed(toolBar));
    const int before = commands().size();
    auto doubleTap = [&](const char *button) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QToolButton *b = toolButton(toolBar, button);
        QVERIFY(b->isVisible());
        QWidget *at = QApplication::widgetAt(centreOf(b));
        QVERIFY2(at == b || b->isAncestorOf(at), qPrintable(at ? at->objectName() : QStringLiteral("nothing")));
        QVERIFY(realClick(centreOf(b), 2));
        QTest::qWait(QApplication::doubleClickInterval() + 300);
    };
    doubleTap("toolButtonStartRecord");
    QCOMPARE_LINES(commands().mid(before), (QStringList{kStopRecord, kStartRecord}));
    doubleTap("toolButtonPauseRecord");
    QCOMPARE_LINES(commands().mid(before + 2), QStringList{kPauseRecord});
    QVERIFY(demos->isPaused());
    doubleTap("toolButtonPauseRecord");
    QCOMPARE_LINES(commands().mid(before + 3), QStringList{kContinueRecord});
    QVERIFY(!demos->isPaused());
    doubleTap("toolButtonStopRecord");
    QCOMPARE_LINES(commands().mid(before + 4), QStringList{kStopRecord});
    QVERIFY(!demos->isRecording());
    doubleTap("toolButtonQuitRecord");
    QCOMPARE_LINES(commands().mid(before + 5), QStringList{kStopLive});
    QCOMPARE(m_bar->trainingWidget()->currentIndex(), int(TrainingBar::EmptyPage));
}

// The review and video files pages through the same stack: each opens, and leaving it
// for the next closes it.
void TestTrainingPages::reviewAndFilePagesOpenFromTheBar()
{
    TrainingWidget *stack = m_bar->trainingWidget();
    for (int index : {int(TrainingBar::DemosReviewPage), int(TrainingBar::GroupingReviewPage),
                      int(TrainingBar::VideoFilePage), int(TrainingBar::DemosPage)}) {
        m_bar->showBar();
        m_bar->button(index)->click();
        QCOMPARE(stack->currentIndex(), index);
        QVERIFY(stack->isVisible());
        QVERIFY(m_bar->page(index)->isVisible());
        QVERIFY(!m_bar->isVisible());
    }
    m_bar->demosView()->onQuitTraining();
    QVERIFY(!stack->isVisible());
}

void TestTrainingPages::screenshots_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("recordText");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "en"
                             << " Record";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << "cn" << QString::fromUtf8(" 录制");
}

void TestTrainingPages::screenshots()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, suffix);
    QFETCH(QString, recordText);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    m_bar->retranslateUI();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    m_bar->switchToDemosView();
    DemosView *demos = m_bar->demosView();
    QCOMPARE(toolButton(demos->toolBar(), "toolButtonStartRecord")->text(), recordText);
    QVERIFY(QTest::qWaitForWindowExposed(demos->toolBar()));
    QVERIFY(playing(demos->videoTile()));
    QVERIFY(waitUntil([&] { return !demos->videoTile()->messageLabel()->isVisible(); }, 4000));
    QTest::qWait(300);
    QVERIFY(keepScreenArea(screen, QStringLiteral("training_demos_") + suffix));
    QTest::qWait(QApplication::doubleClickInterval());
    toolButton(demos->toolBar(), "toolButtonStartRecord")->click();
    tick(demos->recordTimer(), 3725);
    QTest::qWait(200);
    QVERIFY(keepScreenArea(screen, QStringLiteral("training_demos_recording_") + suffix));
    QTest::qWait(QApplication::doubleClickInterval());
    toolButton(demos->toolBar(), "toolButtonStopRecord")->click();
    demos->onQuitTraining();

    m_bar->switchToGroupingView();
    GroupingView *view = m_bar->groupingView();
    QVERIFY(playing(view->teacherTile()));
    for (int i = 0; i < 3; ++i)
        QVERIFY(playing(view->studentTile(i)));
    QVERIFY(waitUntil([&] { return !view->teacherTile()->messageLabel()->isVisible(); }, 4000));
    QTest::qWait(300);
    QVERIFY(keepScreenArea(screen, QStringLiteral("training_practice_") + suffix));
    view->onClose();
    QCoreApplication::removeTranslator(&translator);
    m_bar->retranslateUI();
}

QTEST_MAIN(TestTrainingPages)
#include "test_trainingpages.moc"
