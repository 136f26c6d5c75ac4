// The start bar on a 1920x1080 screen (the test display's size): its places, the drag and the
// companions it moves, and its clicks through the X server (mouse) and as touch (finger).
#include "../widgets/WidgetTestSupport.h"
#include "BaseScene.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "CompositingManager.h"
#include "DlbClickButton.h"
#include "ExpandBar.h"
#include "Globals.h"
#include "MainWidget.h"
#include "MenuWidget.h"
#include "ScreenGeometry.h"
#include "ScreenRecordWidget.h"
#include "Screenshots.h"
#include "SecBar.h"
#include "Settings.h"
#include "StartBar.h"
#include "TestSupport.h"
#include "TouchButton.h"
#include "TrainingBar.h"
#include "XWindowTree.h"

#include <QDate>
#include <QDesktopServices>
#include <QDirIterator>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleHints>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Takes the addresses handed to the system's file explorer.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

QPoint centreOf(QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

bool xClick(const QPoint &p, const QStringList &action)
{
    // One call: the X server moves the pointer before it presses. No --sync: it waits for a
    // motion that never comes when the pointer is there already.
    return runXdotool(QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())} + action);
}

MenuWidget *openMenu()
{
    return qobject_cast<MenuWidget *>(QApplication::activePopupWidget());
}

QStringList menuTexts(MenuWidget *menu)
{
    QStringList texts;
    for (QToolButton *b : menu->findChildren<QToolButton *>())
        texts << b->text();
    return texts;
}
} // namespace

class TestStartBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { waitAwayFromMidnight(); }
    void cleanupTestCase();
    void construction();
    void showPlacement_data();
    void showPlacement();
    void dragSteps_data();
    void dragSteps();
    void trainingBarPlace_data();
    void trainingBarPlace();
    void loginDisplay();
    // Through the real main window, from here on.
    void clicks_data();
    void clicks();
    void deskMenu_data();
    void deskMenu();
    void trainingBar();
    void windowsStayOnScreen_data();
    void windowsStayOnScreen();
    void whiteboardRecordButton();
    void chineseTexts();
    void minimizeSwitchesToTheWhiteboard();
    void closeSavesThenQuits();

private:
    void backToDesk();
    void sendMouse(StartBar *bar, QEvent::Type type, const QPoint &global, Qt::MouseButton button);

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<MainWidget> m_main;
    StartBar *m_bar = nullptr;
    QTouchDevice *m_touch = nullptr;
    UrlCatcher m_explorer;
};

void TestStartBar::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs the X display of the test script");
    m_dir = std::make_unique<TestAppDir>();
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    Globals::initGlobals(); // resources, network access, translators as at start-up
    Globals::loadEnglish();
    qApp->setStyleSheet(programStyleSheet());
    Globals::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_touch = QTest::createTouchDevice();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_explorer, "open");
}

void TestStartBar::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The start bar is never deleted by the main window: it ends with the process.
    m_main.reset();
}

void TestStartBar::construction()
{
    StartBar bar;
    QCOMPARE(bar.size(), QSize(180, 108));
    QCOMPARE(bar.windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint),
             Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint);
    // Translucent where a compositing manager blends it, else cut to its disc.
    QCOMPARE(bar.testAttribute(Qt::WA_TranslucentBackground), CompositingManager::isRunning());
    QCOMPARE(bar.homePos, QPoint(870, 971)); // bottom centre of the available area
    QCOMPARE(bar.toolButtonDesktopStart->geometry(), QRect(40, 0, 101, 101));
    QVERIFY(bar.toolButtonMark->isHidden());
    QVERIFY(bar.topTimer->isActive());
    QCOMPARE(bar.topTimer->interval(), 1500);
    QVERIFY(bar.expandBar->parent() == nullptr);
    QVERIFY(bar.expandBar->windowFlags() & Qt::WindowStaysOnTopHint);
}

void TestStartBar::showPlacement_data()
{
    QTest::addColumn<QPoint>("home");
    QTest::addColumn<QPoint>("expand");
    QTest::addColumn<int>("direction");
    const int right = ExpandBar::Show_right, left = ExpandBar::Show_left;
    // The expand bar is 350 wide before its first opening; its left offset is 126.
    QTest::newRow("home") << QPoint(870, 971) << QPoint(1000, 981) << right;
    QTest::newRow("left edge") << QPoint(0, 500) << QPoint(130, 510) << right;
    QTest::newRow("last place to the right") << QPoint(1439, 0) << QPoint(1569, 10) << right;
    QTest::newRow("first place to the left") << QPoint(1440, 0) << QPoint(1566, 10) << left;
    QTest::newRow("right edge") << QPoint(1740, 972) << QPoint(1866, 982) << left;
}

void TestStartBar::showPlacement()
{
    QFETCH(QPoint, home);
    QFETCH(QPoint, expand);
    QFETCH(int, direction);
    StartBar bar;
    bar.expandBar->realCameraPresent = [] { return false; };
    bar.homePos = home;
    bar.toolButtonCamera->show();
    bar.show();
    QCOMPARE(bar.pos(), home);
    QVERIFY(bar.toolButtonCamera->isHidden());
    QCOMPARE(bar.expandBar->pos(), expand);
    QCOMPARE(bar.expandBar->anchorX, expand.x());
    QCOMPARE(int(bar.expandBar->showDirection), direction);
    // The desk opens with the expand bar sliding out.
    QVERIFY(bar.expandBar->isExpanded);
    QVERIFY(waitUntil([&] { return !bar.expandBar->slideTimer->isActive(); }, kWorkTimeoutMs));
    QVERIFY(bar.expandBar->isVisible());
    QCOMPARE(bar.expandBar->width(), 200);
    QCOMPARE(bar.expandBar->x(), direction == ExpandBar::Show_right ? expand.x() : expand.x() - 21 * 12);
    if (QTest::currentDataTag() == QLatin1String("home")) {
        keepScreenshot(&bar, QStringLiteral("startbar"));
        keepScreenshot(bar.expandBar, QStringLiteral("expandbar_EN"));
    }
}

void TestStartBar::sendMouse(StartBar *bar, QEvent::Type type, const QPoint &global, Qt::MouseButton button)
{
    const QPoint local = bar->mapFromGlobal(global);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(bar, &e);
}

void TestStartBar::dragSteps_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<bool>("expandShown");
    QTest::addColumn<QList<QPoint>>("steps");     // pointer travel of each move
    QTest::addColumn<QList<QPoint>>("positions"); // the bar after each move
    QTest::addColumn<QPoint>("expand");           // the expand bar after the last move
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("training"); // the training tool bar (420 x 86) after the last move
    const int right = ExpandBar::Show_right, left = ExpandBar::Show_left;
    QTest::newRow("up and left") << QPoint(870, 971) << false << QList<QPoint>{{-100, -50}, {-20, 0}}
                                 << QList<QPoint>{{770, 921}, {750, 921}} << QPoint(880, 931) << right
                                 << QPoint(880 + 15 + 35 - 210, 921 - 86);
    // The bottom edge: 1080 - 108 = 972 is the lowest top; the lost travel is not caught up.
    QTest::newRow("refused at the bottom") << QPoint(870, 971) << false << QList<QPoint>{{0, 1}, {0, 50}, {0, -50}}
                                           << QList<QPoint>{{870, 972}, {870, 972}, {870, 922}} << QPoint(1000, 932)
                                           << right << QPoint(1000 + 15 + 35 - 210, 922 - 86);
    // The training bar would start 25 px left of the screen: pushed in.
    QTest::newRow("refused at the left") << QPoint(10, 500) << false << QList<QPoint>{{-10, 0}, {-1, 0}, {5, 0}}
                                         << QList<QPoint>{{0, 500}, {0, 500}, {5, 500}} << QPoint(135, 510) << right
                                         << QPoint(0, 414);
    // No room above the start bar: below it.
    QTest::newRow("refused at the top") << QPoint(600, 3) << false << QList<QPoint>{{0, -3}, {0, -4}}
                                        << QList<QPoint>{{600, 0}, {600, 0}} << QPoint(730, 10) << right
                                        << QPoint(730 + 15 + 35 - 210, 108);
    // The training bar would end past the right edge: pushed in.
    QTest::newRow("right edge, expand bar hidden")
        << QPoint(1700, 500) << false << QList<QPoint>{{40, 0}, {1, 0}} << QList<QPoint>{{1740, 500}, {1740, 500}}
        << QPoint(1740 + 102, 510) << left // the left offset of 3 buttons
        << QPoint(1920 - 420, 414);
    QTest::newRow("right edge, expand bar open")
        << QPoint(1700, 500) << true << QList<QPoint>{{40, 0}} << QList<QPoint>{{1740, 500}}
        << QPoint(1740 - 200 + 50, 510) << left << QPoint(1920 - 420, 414);
}

void TestStartBar::dragSteps()
{
    QFETCH(QPoint, start);
    QFETCH(bool, expandShown);
    QFETCH(QList<QPoint>, steps);
    QFETCH(QList<QPoint>, positions);
    QFETCH(QPoint, expand);
    QFETCH(int, direction);
    QFETCH(QPoint, training);
    StartBar bar;
    bar.expandBar->realCameraPresent = [] { return false; };
    bar.homePos = start;
    bar.show();
    QVERIFY(waitUntil([&] { return !bar.expandBar->slideTimer->isActive(); }, kWorkTimeoutMs));
    if (!expandShown) {
        bar.expandBar->isExpanded = false;
        bar.expandBar->close();
    }
    QPoint pointer = bar.mapToGlobal(QPoint(90, 50));
    sendMouse(&bar, QEvent::MouseButtonPress, pointer, Qt::LeftButton);
    QVERIFY(bar.isDragging);
    QVERIFY(!bar.isMoved);
    for (int i = 0; i < steps.size(); ++i) {
        pointer += steps[i];
        sendMouse(&bar, QEvent::MouseMove, pointer, Qt::LeftButton);
        QCOMPARE(bar.pos(), positions[i]);
        QCOMPARE(bar.homePos, positions[i]);
    }
    sendMouse(&bar, QEvent::MouseButtonRelease, pointer, Qt::LeftButton);
    QVERIFY(!bar.isDragging);
    QVERIFY(bar.isMoved);
    QCOMPARE(bar.expandBar->pos(), expand);
    QCOMPARE(bar.expandBar->anchorX, expand.x());
    QCOMPARE(int(bar.expandBar->showDirection), direction);
    // The training tool bar follows, shown or not, on the screen.
    QCOMPARE(bar.trainingBar->size(), QSize(420, 86));
    QCOMPARE(bar.trainingBar->pos(), training);
    // A move without a press drags nothing.
    sendMouse(&bar, QEvent::MouseMove, pointer + QPoint(-30, -30), Qt::NoButton);
    QCOMPARE(bar.pos(), positions.last());
}

void TestStartBar::trainingBarPlace_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QRect>("expand"); // x, y, width of the expand bar (height unused)
    QTest::addColumn<QPoint>("startBar");
    QTest::addColumn<QSize>("trainingBar");
    QTest::addColumn<QPoint>("expected");
    const int right = ExpandBar::Show_right, left = ExpandBar::Show_left;
    // Home: the open expand bar (3 buttons) to the right of the start bar.
    QTest::newRow("right, five buttons") << right << QRect(1000, 981, 200, 86) << QPoint(870, 971) << QSize(420, 86)
                                         << QPoint(1000 + 15 + 35 - 210, 885);
    QTest::newRow("right, three buttons") << right << QRect(1000, 981, 200, 86) << QPoint(870, 971) << QSize(260, 86)
                                          << QPoint(1000 + 15 + 35 - 130, 885);
    // Near the right edge: the open expand bar (3 buttons) to the left, ending 50 px into the start bar.
    QTest::newRow("left, five buttons") << left << QRect(1590, 510, 200, 86) << QPoint(1740, 500) << QSize(420, 86)
                                        << QPoint(1590 + 175 - 42 - 210, 414);
    QTest::newRow("left, three buttons") << left << QRect(1590, 510, 200, 86) << QPoint(1740, 500) << QSize(260, 86)
                                         << QPoint(1590 + 175 - 26 - 130, 414);
    // Odd halves truncate toward zero.
    QTest::newRow("right, odd") << right << QRect(1001, 0, 205, 86) << QPoint(870, 100) << QSize(261, 87)
                                << QPoint(1001 + 15 + 37 - 130, 13);
}

void TestStartBar::trainingBarPlace()
{
    QFETCH(int, direction);
    QFETCH(QRect, expand);
    QFETCH(QPoint, startBar);
    QFETCH(QSize, trainingBar);
    QFETCH(QPoint, expected);
    QCOMPARE(StartBar::trainingBarPos(direction, expand.x(), expand.width(), startBar.x(), startBar.y(),
                                      trainingBar.width(), trainingBar.height()),
             expected);
}

void TestStartBar::loginDisplay()
{
    StartBar bar;
    QPixmap avatar(80, 80);
    avatar.fill(Qt::red);
    bar.onLoginUserInformation(true, QStringLiteral("Teacher Wang of grade 3"), avatar);
    QCOMPARE(bar.expandBar->toolButtonCloudDisk->text(), QStringLiteral("Teache"));
    QCOMPARE(bar.expandBar->toolButtonCloudDisk->icon().pixmap(46, 46).toImage().pixelColor(20, 20), QColor(Qt::red));
    bar.retranslateUI(); // the name goes, the avatar stays
    QCOMPARE(bar.expandBar->toolButtonCloudDisk->text(), QStringLiteral("Login"));
    QCOMPARE(bar.expandBar->toolButtonCloudDisk->icon().pixmap(46, 46).toImage().pixelColor(20, 20), QColor(Qt::red));
    bar.onLoginUserInformation(false, QString(), QPixmap());
    QCOMPARE(bar.expandBar->toolButtonCloudDisk->text(), QStringLiteral("Login"));
    QVERIFY(bar.expandBar->toolButtonCloudDisk->icon().pixmap(46, 46).toImage().pixelColor(20, 20) != QColor(Qt::red));
}

// The desk as the program starts on it: main window hidden, start bar at home, expand bar open.
void TestStartBar::backToDesk()
{
    if (!m_main) {
        m_main = std::make_unique<MainWidget>();
        m_bar = m_main->startBar;
        m_bar->expandBar->realCameraPresent = [] { return false; };
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), kWorkTimeoutMs));
    }
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // As a double click leaves it: the expand bar closed (the desk's show toggles it).
    QVERIFY(waitUntil([&] { return !m_bar->expandBar->slideTimer->isActive(); }, kWorkTimeoutMs));
    m_bar->expandBar->isExpanded = false;
    m_bar->expandBar->close();
    m_bar->homePos = QPoint(870, 971);
    m_bar->isMoved = false;
    m_main->switchToDesk();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar, kWorkTimeoutMs));
    QVERIFY(!m_main->isVisible());
    QVERIFY(waitUntil([&] { return !m_bar->expandBar->slideTimer->isActive(); }, kWorkTimeoutMs));
    // Far from the last clicks: the X server's times of this row's clicks and the last row's are
    // more than the double-click interval apart, so no pair forms across rows (a separation of
    // the input, which a busy machine only widens).
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void TestStartBar::clicks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("expandOpen"); // after the input, from an open expand bar
    QTest::addColumn<bool>("whiteboard");
    QTest::addColumn<bool>("menu");
    QTest::newRow("mouse click") << "click" << false << false << false;
    QTest::newRow("mouse click twice, slowly") << "slow clicks" << true << false << false;
    QTest::newRow("mouse drag then release") << "drag" << true << false << false;
    QTest::newRow("mouse double click") << "double click" << false << true << false;
    QTest::newRow("mouse right click") << "right click" << true << false << true;
    QTest::newRow("finger tap") << "tap" << false << false << false;
    QTest::newRow("finger long press") << "long press" << true << false << true;
}

void TestStartBar::clicks()
{
    QFETCH(QString, input);
    QFETCH(bool, expandOpen);
    QFETCH(bool, whiteboard);
    QFETCH(bool, menu);
    backToDesk();
    QVERIFY(m_bar->expandBar->isExpanded);
    const QPoint c = centreOf(m_bar->toolButtonDesktopStart);
    QCOMPARE(c, QPoint(960, 1021));
    const QPoint local = m_bar->toolButtonDesktopStart->mapTo(m_bar, m_bar->toolButtonDesktopStart->rect().center());
    // The button's click windows are its own timers (250 ms from a press or a release): the
    // checks are steps timed from the release as the button receives it, so they run before or
    // after those timers however late the machine delivers the input.
    DlbClickButton *button = m_bar->toolButtonDesktopStart;
    bool expandedEarly = false;
    TimedStep early(120, [&] { expandedEarly = m_bar->expandBar->isExpanded; });
    TimedStep settled(600);
    if (input == QLatin1String("click")) {
        early.startAt(button, QEvent::MouseButtonRelease);
        settled.startAt(button, QEvent::MouseButtonRelease);
        QVERIFY(xClick(c, {"click", "1"}));
        // Nothing before the double-click interval has passed.
        QVERIFY(early.wait(kWorkTimeoutMs));
        QVERIFY(expandedEarly);
    } else if (input == QLatin1String("slow clicks")) {
        QVERIFY(xClick(c, {"click", "1"}));
        QVERIFY(waitUntil([&] { return !m_bar->expandBar->isExpanded; }, kWorkTimeoutMs));
        QVERIFY(waitUntil([&] { return !m_bar->expandBar->isVisible(); }, kWorkTimeoutMs));
        settled.startAt(button, QEvent::MouseButtonRelease);
        QVERIFY(xClick(c, {"click", "1"}));
    } else if (input == QLatin1String("drag")) {
        settled.startAt(button, QEvent::MouseButtonRelease);
        QVERIFY(xClick(c, {"mousedown", "1"}));
        QVERIFY(runXdotool({"mousemove", QString::number(c.x() - 30), QString::number(c.y() - 15)}));
        QVERIFY(waitUntil([&] { return m_bar->pos() != QPoint(870, 971); }, kWorkTimeoutMs));
        QVERIFY(runXdotool({"mousemove", QString::number(c.x() - 60), QString::number(c.y() - 30)}));
        QVERIFY(waitUntil([&] { return m_bar->pos() == QPoint(810, 941); }, kWorkTimeoutMs));
        QVERIFY(runXdotool({"mouseup", "1"}));
    } else if (input == QLatin1String("double click")) {
        // Both clicks in one call, without a gap the machine could stretch past the window.
        settled.startAt(button, QEvent::MouseButtonDblClick);
        QVERIFY(xClick(c, {"click", "--repeat", "2", "--delay", "0", "1"}));
    } else if (input == QLatin1String("right click")) {
        settled.startAt(button, QEvent::MouseButtonRelease);
        QVERIFY(xClick(c, {"click", "3"}));
    } else if (input == QLatin1String("tap")) {
        settled.startAt(button, QEvent::MouseButtonRelease);
        QTest::touchEvent(m_bar, m_touch).press(0, local, m_bar);
        QTest::touchEvent(m_bar, m_touch).release(0, local, m_bar);
    } else if (input == QLatin1String("long press")) {
        settled.startAt(button, QEvent::MouseButtonRelease);
        QTest::touchEvent(m_bar, m_touch).press(0, local, m_bar);
        // The finger is held: a busy machine only holds it longer.
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 200);
        QTest::touchEvent(m_bar, m_touch).release(0, local, m_bar);
    }
    // Past the single-click window of the last release, then the slide's end.
    QVERIFY(settled.wait(kWorkTimeoutMs));
    QVERIFY(waitUntil([&] { return !m_bar->expandBar->slideTimer->isActive(); }, kWorkTimeoutMs));
    QCOMPARE(m_bar->expandBar->isExpanded, expandOpen);
    QCOMPARE(m_bar->expandBar->isVisible(), expandOpen);
    QCOMPARE(m_main->isVisible(), whiteboard);
    QCOMPARE(m_bar->isVisible(), !whiteboard);
    if (input == QLatin1String("drag")) {
        QCOMPARE(m_bar->pos(), QPoint(810, 941));
        QCOMPARE(m_bar->homePos, QPoint(810, 941));
    } else {
        QCOMPARE(m_bar->pos(), QPoint(870, 971));
    }
    MenuWidget *shown = openMenu();
    QCOMPARE(shown != nullptr, menu);
    if (shown) {
        QCOMPARE(menuTexts(shown), (QStringList{" Open annotation", " Open video", " Settings", " Quit"}));
        QCOMPARE(shown->geometry(), QRect(910 - 90, 971 - 310, 291, 310));
        if (input == QLatin1String("right click"))
            keepScreenshot(shown, QStringLiteral("startbar_menu_EN"));
        shown->close();
    }
    if (whiteboard) {
        QCOMPARE(m_main->currentWidget(), m_main->boardPage());
        // And back to the desk from the whiteboard.
        emit m_main->boardView->switchToDesk();
        QVERIFY(m_bar->isVisible());
        QVERIFY(!m_main->isVisible());
        QCOMPARE(m_bar->pos(), QPoint(870, 971));
    }
}

void TestStartBar::deskMenu_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Open annotation") << 0 << "ScreenMarks";
    QTest::newRow("Open video") << 1 << "RecordVideo";
}

void TestStartBar::deskMenu()
{
    QFETCH(int, item);
    QFETCH(QString, folder);
    backToDesk();
    const QString today = QDir(m_dir->path())
                              .filePath(QStringLiteral("BraskoSaves/") + QDate::currentDate().toString("yyyyMMdd") +
                                        QLatin1Char('/') + folder);
    QDir(today).removeRecursively();
    m_explorer.urls.clear();
    QVERIFY(xClick(centreOf(m_bar->toolButtonDesktopStart), {"click", "3"}));
    QVERIFY(waitUntil([] { return openMenu() != nullptr; }, kWorkTimeoutMs));
    QToolButton *entry = openMenu()->findChildren<QToolButton *>().at(item);
    QVERIFY(xClick(centreOf(entry), {"click", "1"}));
    QVERIFY(waitUntil([&] { return !m_explorer.urls.isEmpty(); }, kWorkTimeoutMs));
    QCOMPARE(m_explorer.urls, QList<QUrl>{QUrl::fromLocalFile(today)});
    QVERIFY(QFileInfo(today).isDir()); // made when missing
}

// The expand bar's training button opens the training tool bar above the bars and closes it;
// a click on the start button hides it too.
void TestStartBar::trainingBar()
{
    backToDesk();
    TrainingBar *training = m_bar->trainingBar;
    const QIcon normal = m_bar->expandBar->toolButtonTraining->icon();
    m_bar->onShowTraining();
    QVERIFY(training->barVisible);
    QVERIFY(training->isVisible());
    QVERIFY(m_bar->expandBar->toolButtonTraining->icon().cacheKey() != normal.cacheKey());
    // Home: the open expand bar (3 buttons) at (1000, 981), 200 wide; the start bar at (870, 971).
    QCOMPARE(training->pos(),
             QPoint(1000 + 15 + (870 - 1000 + 200) / 2 - training->width() / 2, 971 - training->height()));
    keepScreenshot(training, QStringLiteral("startbar_training"));
    m_bar->onShowTraining();
    QVERIFY(!training->barVisible);
    QVERIFY(!training->isVisible());

    m_bar->onShowTraining();
    QVERIFY(training->isVisible());
    QVERIFY(xClick(centreOf(m_bar->toolButtonDesktopStart), {"click", "1"}));
    QVERIFY(waitUntil([&] { return !training->isVisible(); }, kWorkTimeoutMs));
    QVERIFY(!training->barVisible);
}

void TestStartBar::windowsStayOnScreen_data()
{
    QTest::addColumn<QPoint>("place"); // of the start bar, dragged there through the X server
    QTest::newRow("top edge") << QPoint(870, 0);
    QTest::newRow("bottom edge") << QPoint(870, 972);
    QTest::newRow("left edge") << QPoint(0, 500);
    QTest::newRow("right edge") << QPoint(1740, 500);
    QTest::newRow("top left corner") << QPoint(0, 0);
    QTest::newRow("top right corner") << QPoint(1740, 0);
    QTest::newRow("bottom left corner") << QPoint(0, 972);
    QTest::newRow("bottom right corner") << QPoint(1740, 972);
}

// Wherever the start bar is dragged, the windows it opens stand on the screen, as the X server
// places them: the expand bar, the training tool bar (clear of the start bar) and the desk menu
// (clear of the start button).
void TestStartBar::windowsStayOnScreen()
{
    QFETCH(QPoint, place);
    Settings settings;
    settings.setAppTraining(true);
    settings.setTrainingIP(QStringLiteral("127.0.0.9"));
    const auto restore = qScopeGuard([&settings] {
        settings.setAppTraining(false);
        settings.setTrainingIP(QString());
    });
    backToDesk();
    TouchButton *trainingButton = m_bar->expandBar->toolButtonTraining;
    QVERIFY(trainingButton->isVisible());

    // The drag: pressed on the start button, moved in steps that stay on the screen.
    const QPoint from = centreOf(m_bar->toolButtonDesktopStart);
    const QPoint travel = place - m_bar->pos();
    QStringList drag{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.05", "mousedown",
                     "1"};
    for (int i = 1; i <= 4; ++i) {
        drag << "mousemove" << QString::number(from.x() + travel.x() * i / 4)
             << QString::number(from.y() + travel.y() * i / 4) << "sleep"
             << "0.05";
    }
    drag << "mouseup"
         << "1";
    TimedStep settled(600); // past the single-click window of the release
    settled.startAt(m_bar->toolButtonDesktopStart, QEvent::MouseButtonRelease);
    QVERIFY(runXdotool(drag));
    QVERIFY(waitUntil([&] { return m_bar->pos() == place && !m_bar->isDragging; }, kWorkTimeoutMs));
    QVERIFY(settled.wait(kWorkTimeoutMs)); // a release is no click once the bar moved

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    XWindowTree x;
    const QRect start = x.geometry(m_bar);
    QCOMPARE(start.topLeft(), place);
    QVERIFY(m_bar->expandBar->isVisible());
    const QRect expand = x.geometry(m_bar->expandBar);
    QVERIFY2(screen.contains(expand), qPrintable(QStringLiteral("expand bar at %1,%2 %3x%4")
                                                     .arg(expand.x())
                                                     .arg(expand.y())
                                                     .arg(expand.width())
                                                     .arg(expand.height())));

    QVERIFY(xClick(centreOf(trainingButton), {"click", "1"}));
    TrainingBar *training = m_bar->trainingBar;
    QVERIFY(waitUntil([&] { return training->isVisible() && x.isViewable(training); }, kWorkTimeoutMs));
    const QRect bar = x.geometry(training);
    QCOMPARE(bar.size(), QSize(420, 86));
    QVERIFY2(screen.contains(bar), qPrintable(QStringLiteral("training bar at %1,%2").arg(bar.x()).arg(bar.y())));
    QVERIFY(!bar.intersects(start));
    // What the X server shows around the bars.
    const QRect shot = (start | expand | bar).adjusted(-40, -40, 40, 40) & screen;
    QDir().mkpath(binDir() + QStringLiteral("/screenshots"));
    QVERIFY(QGuiApplication::primaryScreen()
                ->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height())
                .save(binDir() + QStringLiteral("/screenshots/startbar_windows_%1.png")
                                     .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'))));
    QVERIFY(xClick(centreOf(trainingButton), {"click", "1"}));
    QVERIFY(waitUntil([&] { return !training->isVisible(); }, kWorkTimeoutMs));

    QVERIFY(xClick(centreOf(m_bar->toolButtonDesktopStart), {"click", "3"}));
    QVERIFY(waitUntil([] { return openMenu() != nullptr && openMenu()->isVisible(); }, kWorkTimeoutMs));
    MenuWidget *menu = openMenu();
    QVERIFY(waitUntil([&] { return x.isViewable(menu); }, kWorkTimeoutMs));
    const QRect shown = x.geometry(menu);
    const QRect button(m_bar->toolButtonDesktopStart->mapToGlobal(QPoint(0, 0)), m_bar->toolButtonDesktopStart->size());
    QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("menu at %1,%2").arg(shown.x()).arg(shown.y())));
    QVERIFY(!shown.intersects(button));
    menu->close();
}

// The whiteboard's record button asks the start bar for a recording; while it runs the button is
// gone, and it comes back when the recording bar closes.
void TestStartBar::whiteboardRecordButton()
{
    backToDesk();
    emit m_bar->toolButtonDesktopStart->dlbClicked();
    QVERIFY(m_main->isVisible());
    int starts = 0;
    StartBar::RecordRoad &road = m_bar->road;
    road.captureSourcePresent = [] { return true; };
    road.hostLookup = [](const QString &, const std::function<void(const QHostInfo &)> &answer) {
        QHostInfo failed;
        failed.setError(QHostInfo::HostNotFound);
        answer(failed);
    };
    road.microphonePresent = [] { return true; };
    road.prepareRecording = [] {};
    road.countdown = [] { return true; };
    road.startRecording = [&starts] { ++starts; };
    const int width = m_main->boardView->secBar->width();
    emit m_main->boardView->startRecord();
    QCOMPARE(starts, 1);
    QVERIFY(m_main->boardView->secBar->width() < width);
    QVERIFY(m_bar->expandBar->toolButtonRecorder->isHidden());
    emit m_bar->screenRecordWidget->closeWidget();
    QCOMPARE(m_main->boardView->secBar->width(), width);
    QVERIFY(!m_bar->expandBar->toolButtonRecorder->isHidden());
}

void TestStartBar::chineseTexts()
{
    backToDesk();
    Globals::loadChinese();
    m_bar->retranslateUI();
    // The bars laid out and drawn anew with the longer texts.
    drawnOnScreen();
    const ExpandBar *e = m_bar->expandBar;
    QCOMPARE((QStringList{e->toolButtonCloudDisk->text(), e->toolButtonCamera->text(), e->toolButtonTraining->text(),
                          e->toolButtonRecorder->text(), e->toolButtonMark->text()}),
             (QStringList{"登录", "展台", "实训", "录屏", "批注"}));
    keepScreenshot(m_bar->expandBar, QStringLiteral("expandbar_CN"));
    QVERIFY(xClick(centreOf(m_bar->toolButtonDesktopStart), {"click", "3"}));
    QVERIFY(waitUntil([] { return openMenu() != nullptr; }, kWorkTimeoutMs));
    QCOMPARE(menuTexts(openMenu()), (QStringList{" 打开批注", " 打开视频", " 设置", " 退出"}));
    keepScreenshot(openMenu(), QStringLiteral("startbar_menu_CN"));
    openMenu()->close();
    Globals::loadEnglish();
    m_bar->retranslateUI();
    QCOMPARE(e->toolButtonRecorder->text(), QStringLiteral("Recorder"));
}

void TestStartBar::minimizeSwitchesToTheWhiteboard()
{
    backToDesk();
    m_bar->showMinimized();
    QVERIFY(waitUntil([&] { return m_main->isVisible(); }, kWorkTimeoutMs));
    QCOMPARE(m_bar->windowState(), Qt::WindowNoState);
    QVERIFY(!m_bar->isVisible());
    QVERIFY(!m_bar->expandBar->isVisible());
    QCOMPARE(m_main->currentWidget(), m_main->boardPage());
}

// Last: the quit ends every later event loop of this process.
void TestStartBar::closeSavesThenQuits()
{
    backToDesk();
    BoardScene *page = m_main->boardView->boardScene();
    QVERIFY(page);
    page->setModified(true);
    m_bar->close();
    QVERIFY(!page->isModified()); // the save started
    QVERIFY(!m_bar->isVisible());
    QVERIFY(waitUntil(
        [&] {
            QDirIterator it(m_dir->filePath(QStringLiteral("BraskoSaves")), {QStringLiteral("*.xml")}, QDir::Files,
                            QDirIterator::Subdirectories);
            return it.hasNext();
        },
        kWorkTimeoutMs));
    // Nothing shows them again (a window past the slide and the save's own timers).
    TimedStep later(700);
    later.start();
    QVERIFY(later.wait());
    QVERIFY(!m_bar->isVisible());
    QVERIFY(!m_main->isVisible());
}

QTEST_MAIN(TestStartBar)
#include "test_startbar.moc"
