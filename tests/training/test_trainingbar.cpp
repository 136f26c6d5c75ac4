#include "AppResources.h"
#include "DeviceSimulator.h"
#include "NetworkAccess.h"
#include "PictureCheck.h"
#include "Screenshots.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TouchButton.h"
#include "TrainingBar.h"
#include "TrainingWidget.h"
#include "ViewRecordBtnWidget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

// A training page as the bar sees it: it logs what the bar asks of it.
class FakePage : public QWidget
{
    Q_OBJECT
public:
    FakePage(const QString &name, QStringList *log, QWidget *parent)
        : QWidget(parent)
        , m_log(log)
    {
        setObjectName(name);
    }
    TrainingBar::Page page(TrainingWidget *stack)
    {
        TrainingBar::Page p;
        p.widget = this;
        p.beforeShow = [this, stack] {
            *m_log << objectName() + (stack->isVisible() ? " beforeShow/shown" : " beforeShow/hidden");
        };
        p.open = [this, stack] {
            *m_log << objectName() + QStringLiteral(" open/") + (stack->isVisible() ? "shown" : "hidden") +
                          (stack->currentWidget() == this ? "/current" : "");
        };
        p.stop = [this] {
            *m_log << objectName() + QStringLiteral(" stop");
            if (!allowLeave)
                return false;
            emit closeView();
            return true;
        };
        return p;
    }
    bool allowLeave = true;

signals:
    void closeView();

private:
    QStringList *m_log;
};

// The training bar: its buttons by the settings, the page stack protocol and the names it
// sends to the device.
class TestTrainingBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void layoutByStudentsSetting_data();
    void layoutByStudentsSetting();
    void showBarSendsChannelNames();
    void pageStackProtocol();
    void realTapsOpenPages();
    void recordTime_data();
    void recordTime();
    void toolBarButtons();
    void toolBarRows_data();
    void toolBarRows();
    void screenshots_data();
    void screenshots();

private:
    std::unique_ptr<TrainingBar> makeBar();

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
    QStringList m_log;
    QList<FakePage *> m_fakes;
};

namespace {

QColor pixel(QWidget *w, int x, int y)
{
    return w->grab().toImage().pixelColor(x, y);
}

// Empty when b's text stands wholly inside the button and below its picture's pixels, else
// what is wrong.
QString textUnderPicture(QToolButton *b)
{
    const QImage picture = b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    int pictureBottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 0)
                pictureBottom = y;
    const QRect ink = PictureCheck::textInk(b);
    if (ink.isEmpty())
        return QStringLiteral("no text drawn");
    // The picture stands at the button's top edge.
    if (ink.top() <= pictureBottom)
        return QStringLiteral("text from row %1 over the picture down to row %2").arg(ink.top()).arg(pictureBottom);
    if (ink.bottom() >= b->height() - 1 || ink.left() <= 0 || ink.right() >= b->width() - 1)
        return QStringLiteral("text %1,%2 %3x%4 cut by the button's edge")
            .arg(ink.x())
            .arg(ink.y())
            .arg(ink.width())
            .arg(ink.height());
    return QString();
}

const QColor kHighlight(29, 71, 109);
const QColor kBar(39, 85, 130);

} // namespace

std::unique_ptr<TrainingBar> TestTrainingBar::makeBar()
{
    m_fakes.clear();
    for (int index :
         {int(TrainingBar::DemosReviewPage), int(TrainingBar::GroupingReviewPage), int(TrainingBar::VideoFilePage)})
        TrainingBar::setPageFactory(index, [this, index](QWidget *stack) {
            auto *fake = new FakePage(QStringLiteral("page%1").arg(index), &m_log, stack);
            m_fakes << fake;
            return fake->page(static_cast<TrainingWidget *>(stack));
        });
    return std::unique_ptr<TrainingBar>(new TrainingBar);
}

void TestTrainingBar::initTestCase()
{
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    m_dir.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    if (!NetworkAccess::networkAccessManager)
        NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(), qPrintable(m_device->output()));
}

void TestTrainingBar::init()
{
    QVERIFY(m_device->reset());
    Settings s;
    s.remove(QStringLiteral("Options/IsAppStudents"));
    QVERIFY(s.storeTrainingIP(m_device->address()));
    m_log.clear();
    QCursor::setPos(0, 0);
}

void TestTrainingBar::cleanupTestCase()
{
    for (int index : {1, 3, 4})
        TrainingBar::setPageFactory(index, nullptr);
}

void TestTrainingBar::layoutByStudentsSetting_data()
{
    QTest::addColumn<QVariant>("students");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("xs"); // x of buttons 0..4, -1 hidden
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("cellX");
    QTest::addColumn<int>("cellWidth");
    QTest::newRow("unset: five buttons, first cell")
        << QVariant() << 420 << QList<int>{20, 100, 180, 260, 340} << 0 << 0 << 84;
    QTest::newRow("on: five buttons, middle cell")
        << QVariant(true) << 420 << QList<int>{20, 100, 180, 260, 340} << 2 << 168 << 84;
    QTest::newRow("on: five buttons, last cell")
        << QVariant(true) << 420 << QList<int>{20, 100, 180, 260, 340} << 4 << 336 << 84;
    QTest::newRow("off: three buttons, video files in the third cell")
        << QVariant(false) << 260 << QList<int>{20, 100, -1, -1, 180} << 4 << 172 << 86;
    QTest::newRow("off: three buttons, review cell")
        << QVariant(false) << 260 << QList<int>{20, 100, -1, -1, 180} << 1 << 86 << 86;
}

void TestTrainingBar::layoutByStudentsSetting()
{
    QFETCH(QVariant, students);
    QFETCH(int, width);
    QFETCH(QList<int>, xs);
    QFETCH(int, pressed);
    QFETCH(int, cellX);
    QFETCH(int, cellWidth);
    if (students.isValid())
        Settings().setAppStudents(students.toBool());
    auto bar = makeBar();
    bar->updateToolButtons();
    QCOMPARE(bar->size(), QSize(width, 86));
    QCOMPARE(bar->hasFiveButtons(), width == 420);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(bar->button(i)->isHidden(), xs[i] < 0);
        if (xs[i] >= 0)
            QCOMPARE(bar->button(i)->geometry(), QRect(xs[i], 13, 60, 60));
        // The picture fills the 50 px icon size; the text line under it fits the button.
        TouchButton *b = bar->button(i);
        QCOMPARE(b->iconSize(), QSize(50, 50));
        QCOMPARE(b->icon().actualSize(b->iconSize()), QSize(50, 50));
        b->ensurePolished();
        const QString why = textUnderPicture(b);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    // The highlight: the pressed button's cell only, rounded at the bar's ends.
    QTest::mousePress(bar->button(pressed), Qt::LeftButton);
    QCOMPARE(bar->pressedIndex(), pressed);
    QCOMPARE(pixel(bar.get(), cellX + cellWidth / 2, 5), kHighlight);
    QCOMPARE(pixel(bar.get(), cellX + 3, 43), kHighlight);
    QCOMPARE(pixel(bar.get(), cellX + cellWidth - 3, 43), kHighlight);
    const int outside = cellX >= cellWidth ? cellX - 3 : cellX + cellWidth + 3;
    QCOMPARE(pixel(bar.get(), outside, 43), kBar);
    const bool first = pressed == 0;
    const bool last = cellX + cellWidth >= width - 3;
    QCOMPARE(pixel(bar.get(), cellX + 1, 1) == kHighlight, !first);
    QCOMPARE(pixel(bar.get(), cellX + cellWidth - 2, 1) == kHighlight, !last);
    QTest::mouseRelease(bar->button(pressed), Qt::LeftButton, {}, QPoint(-5, -5));
}

void TestTrainingBar::showBarSendsChannelNames()
{
    auto bar = makeBar();
    QSignalSpy closed(bar.get(), &TrainingBar::closeView);
    bar->showBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->barVisible);
    QVERIFY(bar->barShown);
    const QJsonArray log = m_device->control().requestLog();
    QCOMPARE(log.size(), 1);
    const QJsonObject e = log.at(0).toObject();
    QCOMPARE(e.value(QStringLiteral("path")).toString(), QStringLiteral("/action/SetCustomInfo"));
    QCOMPARE(e.value(QStringLiteral("query")).toString(), QStringLiteral("name=ChannelName.config&info=body"));
    QCOMPARE(QString::fromUtf8(LocalServerProcess::body(e)),
             QStringLiteral("{\"board\":\"板书\",\"board2\":\"板书2\",\"computer\":\"老师\",\"film\":\"电影\","
                            "\"interactive\":\"互动\",\"student\":\"学生2\",\"student_full\":\"学生全景\","
                            "\"teacher\":\"学生1\",\"teacher_full\":\"教师全景\"}"));
    QCOMPARE(m_device->state().value(QStringLiteral("names")).toObject().value(QStringLiteral("film")).toString(),
             QStringLiteral("电影"));

    // closeBar hides the bar and tells the start bar; barVisible is the start bar's to clear.
    bar->closeBar();
    QVERIFY(!bar->isVisible());
    QCOMPARE(closed.count(), 1);
    QVERIFY(bar->barVisible);

    // A page open: showing the bar keeps its highlight and sends nothing.
    bar->switchToDemosReview();
    QCOMPARE(bar->pressedIndex(), -1);
    bar->pressTeachBackSee();
    bar->showBar();
    QCOMPARE(bar->pressedIndex(), 1);
    QCOMPARE(m_device->control().requestLog().size(), 1);
    emit m_fakes.at(0)->closeView();

    // No usable device address: nothing is sent, the bar still shows.
    Settings().setOptionValue(QStringLiteral("TrainingIP"), m_device->address() + QStringLiteral("/x"));
    bar->closeBar();
    bar->showBar();
    QVERIFY(bar->isVisible());
    QTest::qWait(200);
    QCOMPARE(m_device->control().requestLog().size(), 1);

    // A device that does not answer: the bar is shown at once and stays usable.
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
    QVERIFY(m_device->control().setFault(QJsonObject{{QStringLiteral("mode"), QStringLiteral("hang")},
                                                     {QStringLiteral("path"), QStringLiteral("/action/SetCustomInfo")},
                                                     {QStringLiteral("count"), 1}}));
    bar->closeBar();
    bool shownWhileWaiting = false;
    QTimer::singleShot(300, [&] { shownWhileWaiting = bar->isVisible(); });
    QElapsedTimer t;
    t.start();
    bar->showBar();
    QVERIFY(shownWhileWaiting);
    QVERIFY(t.elapsed() < 6000);
    bar->switchToVideoFile();
    QCOMPARE(bar->trainingWidget()->currentIndex(), int(TrainingBar::VideoFilePage));
    emit m_fakes.at(2)->closeView();
}

void TestTrainingBar::pageStackProtocol()
{
    auto bar = makeBar();
    TrainingWidget *stack = bar->trainingWidget();
    QCOMPARE(stack->count(), 6);
    QCOMPARE(stack->currentIndex(), int(TrainingBar::EmptyPage));
    QCOMPARE(stack->size(), QGuiApplication::primaryScreen()->geometry().size());
    QSignalSpy closed(bar.get(), &TrainingBar::closeView);

    bar->showBar();
    bar->pressTeachBackSee();
    bar->button(TrainingBar::DemosReviewPage)->click();
    QCOMPARE(m_log, (QStringList{"page1 beforeShow/hidden", "page1 open/shown/current"}));
    QVERIFY(stack->isVisible());
    QVERIFY(!bar->isVisible());
    QVERIFY(!bar->barVisible);
    QVERIFY(bar->isPageOpen());
    QCOMPARE(bar->openIndex(), 1);
    QCOMPARE(closed.count(), 1);

    // The same page again: refused, its highlight restored.
    m_log.clear();
    bar->showBar();
    bar->pressVideoFile();
    bar->button(TrainingBar::DemosReviewPage)->click();
    QVERIFY(m_log.isEmpty());
    QCOMPARE(bar->pressedIndex(), 1);
    QVERIFY(bar->isVisible());

    // A page that will not be left: refused too.
    m_fakes.at(0)->allowLeave = false;
    bar->button(TrainingBar::VideoFilePage)->click();
    QCOMPARE(m_log, QStringList{"page1 stop"});
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(bar->pressedIndex(), 1);

    // Another page: the open one stops (closing the stack), the new one opens.
    m_fakes.at(0)->allowLeave = true;
    m_log.clear();
    closed.clear();
    bar->button(TrainingBar::VideoFilePage)->click();
    QCOMPARE(m_log, (QStringList{"page1 stop", "page4 beforeShow/hidden", "page4 open/shown/current"}));
    QCOMPARE(stack->currentIndex(), 4);
    QCOMPARE(bar->openIndex(), 4);
    QCOMPARE(closed.count(), 2);

    // Hiding the bar keeps the page.
    bar->showBar();
    bar->closeBar();
    QVERIFY(stack->isVisible());
    QVERIFY(bar->isPageOpen());

    // The page closes itself.
    emit m_fakes.at(2)->closeView();
    QVERIFY(!stack->isVisible());
    QCOMPARE(stack->currentIndex(), int(TrainingBar::EmptyPage));
    QVERIFY(!bar->isPageOpen());
    QCOMPARE(bar->openIndex(), 4);

    // Retranslation reaches the pages' own texts (the fakes have none; the buttons do).
    QCOMPARE(bar->button(0)->text(), QStringLiteral("示范教学"));
}

// Taps through the X server: a press highlights its cell, the release opens the page.
void TestTrainingBar::realTapsOpenPages()
{
    auto bar = makeBar();
    bar->updateToolButtons();
    bar->move(200, 300);
    bar->showBar();
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    const QPoint p = bar->button(TrainingBar::GroupingReviewPage)->mapToGlobal(QPoint(30, 30));
    QVERIFY(runXdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                        QStringLiteral("mousedown"), QStringLiteral("1")}));
    QVERIFY(waitUntil([&] { return bar->pressedIndex() == TrainingBar::GroupingReviewPage; }, 2000));
    QVERIFY(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY(waitUntil([&] { return bar->trainingWidget()->currentIndex() == TrainingBar::GroupingReviewPage; }, 2000));
    QVERIFY(!bar->isVisible());
    emit m_fakes.at(1)->closeView();
    QVERIFY(!bar->trainingWidget()->isVisible());
}

void TestTrainingBar::recordTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("59 s") << qint64(59) << "00:00:59";
    QTest::newRow("1 h 2 min 5 s") << qint64(3725) << "01:02:05";
    QTest::newRow("100 hours") << qint64(360000) << "100:00:00";
}

void TestTrainingBar::recordTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    ViewRecordBtnWidget bar;
    QCOMPARE(bar.recordSeconds(), qint64(0));
    QCOMPARE(bar.currentPage(), 0);
    bar.showRecordingPage();
    bar.setRecordTime(seconds);
    QCOMPARE(bar.recordTimeText(), text);
    QCOMPARE(bar.recordSeconds(), seconds);
}

// The tool bar's rows and signals: the pause button keeps its own state, the start row
// resets it, all three quit buttons quit, taps closer than a double click count once.
void TestTrainingBar::toolBarButtons()
{
    QWidget page;
    auto *bar = new ViewRecordBtnWidget(&page);
    QVERIFY(bar->isWindow());
    QSignalSpy pause(bar, &ViewRecordBtnWidget::pauseRecord);
    QSignalSpy resume(bar, &ViewRecordBtnWidget::continueRecord);
    QSignalSpy quit(bar, &ViewRecordBtnWidget::quitTraining);
    auto tap = [&](const char *name) {
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        bar->findChild<QToolButton *>(QLatin1String(name))->click();
    };
    QToolButton *pauseButton = bar->findChild<QToolButton *>(QStringLiteral("toolButtonPauseRecord"));

    bar->showRecordingPage();
    tap("toolButtonPauseRecord");
    QCOMPARE(pause.count(), 1);
    QCOMPARE(pauseButton->text(), QStringLiteral(" continue"));
    QVERIFY(bar->isPaused());
    tap("toolButtonPauseRecord");
    QCOMPARE(resume.count(), 1);
    QCOMPARE(pauseButton->text(), QStringLiteral(" pause"));
    tap("toolButtonPauseRecord");
    QCOMPARE(pause.count(), 2);
    // A recording that ends while paused: the next one starts with "pause" again.
    bar->showStartRecordPage();
    bar->showRecordingPage();
    QCOMPARE(pauseButton->text(), QStringLiteral(" pause"));
    tap("toolButtonPauseRecord");
    QCOMPARE(pause.count(), 3);
    QCOMPARE(resume.count(), 1);
    // A second tap within the double-click interval is the same tap.
    bar->findChild<QToolButton *>(QStringLiteral("toolButtonPauseRecord"))->click();
    QCOMPARE(resume.count(), 1);

    const struct
    {
        void (ViewRecordBtnWidget::*show)();
        int page;
        const char *button;
    } quits[] = {{&ViewRecordBtnWidget::showStartRecordPage, 0, "toolButtonQuitRecord"},
                 {&ViewRecordBtnWidget::showCopyPage, 2, "toolButtonQuitTraining"},
                 {&ViewRecordBtnWidget::showQuitPage, 4, "toolButtonQuit"}};
    for (const auto &q : quits) {
        (bar->*q.show)();
        QCOMPARE(bar->currentPage(), q.page);
        const int before = quit.count();
        tap(q.button);
        QCOMPARE(quit.count(), before + 1);
    }
    QSignalSpy sure(bar, &ViewRecordBtnWidget::sureCopy);
    bar->showSureCopyPage();
    QCOMPARE(bar->currentPage(), 3);
    tap("toolButtonSureCopy");
    QCOMPARE(sure.count(), 1);
}

void TestTrainingBar::toolBarRows_data()
{
    screenshots_data();
}

// Every row keeps 20 px margins and 40 px between its items; the recording row gives up
// spacing, never text, when its time and buttons need more of the bar's 401 px.
void TestTrainingBar::toolBarRows()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, suffix);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    QWidget page;
    auto *bar = new ViewRecordBtnWidget(&page);
    bar->retranslateUI();
    bar->setGeometry(100, 100, 401, 74);
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    void (ViewRecordBtnWidget::*pages[])() = {
        &ViewRecordBtnWidget::showStartRecordPage, &ViewRecordBtnWidget::showRecordingPage,
        &ViewRecordBtnWidget::showCopyPage, &ViewRecordBtnWidget::showSureCopyPage, &ViewRecordBtnWidget::showQuitPage};
    for (int i = 0; i < 5; ++i) {
        (bar->*pages[i])();
        if (i == 1) {
            // The wider of the pause button's two texts.
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            bar->findChild<QToolButton *>(QStringLiteral("toolButtonPauseRecord"))->click();
        }
        QApplication::processEvents();
        QWidget *box = bar->findChild<QWidget *>(QStringLiteral("widgetPage%1").arg(i + 1));
        auto *row = qobject_cast<QBoxLayout *>(box->layout());
        QCOMPARE(row->contentsMargins().left(), 20);
        QCOMPARE(row->contentsMargins().right(), 20);
        int used = 40;
        for (QWidget *w : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
            QVERIFY2(box->mapTo(bar, w->geometry().topRight()).x() < 401, qPrintable(w->objectName()));
            used += w->sizeHint().width();
        }
        if (i != 1)
            QCOMPARE(row->spacing(), 40);
        else
            QVERIFY2(row->spacing() == 40 || (row->spacing() < 40 && used + 2 * row->spacing() > 401 - 2),
                     qPrintable(QStringLiteral("%1 %2").arg(row->spacing()).arg(used)));
        if (i == 1)
            QVERIFY(keepScreenshot(box, QStringLiteral("toolbar_recording_paused_") + suffix));
    }
    QCoreApplication::removeTranslator(&translator);
}

void TestTrainingBar::screenshots_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("demos");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "en"
                             << "Demos";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << "cn" << QString::fromUtf8("示范教学");
}

void TestTrainingBar::screenshots()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, suffix);
    QFETCH(QString, demos);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    for (bool students : {true, false}) {
        Settings().setAppStudents(students);
        auto bar = makeBar();
        QCOMPARE(bar->button(0)->text(), demos);
        bar->updateToolButtons();
        bar->move(100, 100);
        bar->showBar();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        bar->pressTeachBackSee();
        for (int i = 0; i < 5; ++i) {
            const QString why = textUnderPicture(bar->button(i));
            QVERIFY2(why.isEmpty(), qPrintable(bar->button(i)->text() + QStringLiteral(": ") + why));
        }
        QVERIFY(keepScreenshot(bar.get(), QStringLiteral("training_bar_%1_%2").arg(students ? 5 : 3).arg(suffix)));
    }
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestTrainingBar)
#include "test_trainingbar.moc"
