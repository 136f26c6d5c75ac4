// The shell's windows where the X server puts them, under a window manager (openbox on the test
// script's second display, BRASKO_WM_DISPLAY) and on a bare X server of the test's own (the
// build with SHELL_WINDOWS_OWN_SERVER): judged by what the server holds (the stacking order of
// its top-level windows, their places) and by pictures of the screen taken with x11grab. The
// input comes through the X server (xdotool), the stacking from the window manager itself.
//  - A message box stays above every bar of the program while it is open.
//  - The start bar (kept on top) stays above a full-screen training page.
//  - The window manager's close (Alt+F4) of the whiteboard, the annotation or the camera brings
//    the desk back: the start bar on the screen, the program reachable.
//  - The desk menu opens inside the screen wherever the start bar stands.
//  - Dialogs and boxes stand in the middle of the screen.
//  - Every key of the settings' on-screen keyboard can be pressed: none lies under the bars.
#include "AboutDialog.h"
#include "BoardListWidget.h"
#include "BoardView.h"
#include "DlbClickButton.h"
#include "ExpandBar.h"
#include "FirstBar.h"
#include "Globals.h"
#include "MainWidget.h"
#include "MarkView.h"
#include "MarkViewToolBar.h"
#include "MenuWidget.h"
#include "MessageBoxCustom.h"
#include "MultiPenWidget.h"
#include "Screenshots.h"
#include "SecBar.h"
#include "SettingsDialog.h"
#include "SingleInstanceApplication.h"
#include "StartBar.h"
#include "StyleBar.h"
#include "TestSupport.h"
#include "TouchButton.h"
#include "TrainingBar.h"
#include "TrainingWidget.h"
#include "UpdaterTooltip.h"
#include "VideoFileView.h"
#include "VirtualKeyBoard.h"
#include "WidgetTestSupport.h"
#include "XWindowTree.h"

#include "ui_FirstBar.h"
#ifdef SHELL_WINDOWS_OWN_SERVER
#include "XvfbProcess.h"
#endif

#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Pixels of the box's card (inside its rounded edge) that the screen shows otherwise than the
// box paints them: a window above it.
int coveredPixels(QWidget *box)
{
    const QRect card = box->rect().adjusted(30, 30, -30, -30);
    const QImage painted = box->grab(card).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect onScreen(box->mapToGlobal(card.topLeft()), card.size());
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    int covered = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            if (!colourNear(painted.pixelColor(x, y), shown.pixelColor(x, y), 24))
                ++covered;
        }
    }
    return covered;
}

// Waits until the screen has settled, then counts what covers the box.
int coveredAfterSettling(QWidget *box)
{
    int covered = coveredPixels(box);
    waitUntil(
        [&] {
            covered = coveredPixels(box);
            return covered == 0;
        },
        kWorkTimeoutMs);
    return covered;
}

QString serverName()
{
#ifdef SHELL_WINDOWS_OWN_SERVER
    return QStringLiteral("bare");
#else
    return QStringLiteral("openbox");
#endif
}

QPoint centreOf(QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

bool xClick(const QPoint &p, const QStringList &action)
{
    // One call: the X server moves the pointer before it presses.
    return runXdotool(QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())} +
                      action);
}

MenuWidget *openMenu()
{
    return qobject_cast<MenuWidget *>(QApplication::activePopupWidget());
}

// The share of the widget's opaque pixels that the screenshot of the screen shows as the widget
// paints them.
double shownShare(QWidget *w, const QImage &screen)
{
    const QImage shot = screen.copy(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    const QImage painted = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    int shown = 0;
    for (int y = 0; y < painted.height() && y < shot.height(); ++y) {
        for (int x = 0; x < painted.width() && x < shot.width(); ++x) {
            const QColor p = painted.pixelColor(x, y);
            if (p.alpha() < 255)
                continue;
            ++opaque;
            if (colourNear(p, shot.pixelColor(x, y), 24))
                ++shown;
        }
    }
    return opaque ? double(shown) / opaque : 0.0;
}

// How far a window's place on the screen is from the screen's middle (in x and y).
QPoint offCentre(const QRect &window, const QRect &screen)
{
    return window.topLeft() - QPoint(screen.left() + (screen.width() - window.width()) / 2,
                                     screen.top() + (screen.height() - window.height()) / 2);
}
} // namespace

class TestShellWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void boxAboveEveryBar();
    void startBarAboveTrainingPage();
    void deskMenuInsideTheScreen_data();
    void deskMenuInsideTheScreen();
    void dialogsCentred_data();
    void dialogsCentred();
    void keyboardKeysClearOfTheBars();

protected:
    // The desk as the program starts on it, with the start bar at home; the expand bar opens.
    void backToDesk(const QPoint &home = QPoint(870, 971));
    // The whiteboard as a double click on the start button opens it.
    void openWhiteboard();
    // Where the X server shows the window once it is mapped; keeps a picture of the screen.
    QRect placeOnScreen(QWidget *window, const QString &name);

    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<MainWidget> m_main;
    XWindowTree m_x;
    QRect m_screen;

private:
    // The bars, all across the middle of the screen where the box opens.
    QList<QWidget *> showBarsAcrossTheMiddle();
};

void TestShellWindows::initTestCase()
{
    QVERIFY2(m_x.isOpen(), "no connection to the X server");
#ifdef SHELL_WINDOWS_OWN_SERVER
    QVERIFY2(!m_x.hasWindowManager(), "a window manager runs on the test's own server");
#else
    QVERIFY2(m_x.hasWindowManager(), "no window manager runs on BRASKO_WM_DISPLAY");
#endif
    Globals::initGlobals();
    qApp->setStyleSheet(programStyleSheet());
    m_app.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    Globals::storeAppTraining(true);
    Globals::storeTrainingIP(QStringLiteral("127.0.0.9"));
    Globals::loadEnglish();
    m_screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(m_screen, QRect(0, 0, 1920, 1080));
    m_main.reset(new MainWidget);
    m_main->startBar->expandBar->realCameraPresent = [] { return false; };
}

void TestShellWindows::cleanup()
{
    // What a failed case left open goes, as its own way out closes it.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    TrainingBar *training = m_main->startBar->trainingBar;
    if (training->trainingWidget()->isVisible())
        static_cast<VideoFileView *>(training->page(TrainingBar::VideoFilePage))->stop();
    if (m_main->markOverlay->isVisible())
        m_main->onMarkViewCloseButton();
    if (m_main->isCameraOpen)
        m_main->openCamera();
    QVERIFY(waitUntil(
        [&] {
            return !QApplication::activePopupWidget() && !training->trainingWidget()->isVisible() &&
                   !m_main->markOverlay->isVisible() && !m_main->isCameraOpen;
        },
        kWorkTimeoutMs));
}

void TestShellWindows::cleanupTestCase()
{
    m_main.reset();
}

void TestShellWindows::backToDesk(const QPoint &home)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    StartBar *bar = m_main->startBar;
    QVERIFY(waitUntil([&] { return !bar->expandBar->slideTimer->isActive(); }, kWorkTimeoutMs));
    bar->expandBar->isExpanded = false;
    bar->expandBar->close();
    bar->homePos = home;
    bar->isMoved = false;
    m_main->switchToDesk();
    QVERIFY(QTest::qWaitForWindowExposed(bar, kWorkTimeoutMs));
    QVERIFY(waitUntil([&] { return m_x.isViewable(bar) && !m_x.isViewable(m_main.get()); }, kWorkTimeoutMs));
    QVERIFY(waitUntil([&] { return bar->expandBar->isVisible() && !bar->expandBar->slideTimer->isActive(); },
                      kWorkTimeoutMs));
    // Far from the last clicks: the X server's times of this case's clicks and the last case's are
    // more than the double-click interval apart, so no pair forms across cases (a separation of
    // the input, which a busy machine only widens).
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void TestShellWindows::openWhiteboard()
{
    backToDesk();
    QVERIFY(xClick(centreOf(m_main->startBar->toolButtonDesktopStart),
                   {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                    QStringLiteral("0"), QStringLiteral("1")}));
    QVERIFY(waitUntil([&] { return m_x.isViewable(m_main.get()) && m_x.isViewable(m_main->boardView->firstBar); },
                      kWorkTimeoutMs));
    QVERIFY(!m_main->startBar->isVisible());
}

QList<QWidget *> TestShellWindows::showBarsAcrossTheMiddle()
{
    const QPoint middle = m_screen.center();
    m_main->show();
    BoardView *board = m_main->boardView;
    board->setUpFirstBarPos();
    board->firstBar->show();
    board->onStartLClicked();
    board->onStyle();
    board->showBoardList();
    StartBar *start = m_main->startBar;
    start->show();
    start->onShowTraining();
    const QList<QWidget *> bars{board->boardList,   board->secBar, board->styleBar, board->firstBar, start->expandBar,
                                start->trainingBar, start};
    int y = middle.y() - 260;
    for (QWidget *bar : bars) {
        bar->show();
        bar->move(middle.x() - bar->width() / 2, y);
        y += 70;
    }
    return bars;
}

void TestShellWindows::boxAboveEveryBar()
{
    const QList<QWidget *> bars = showBarsAcrossTheMiddle();
    for (QWidget *bar : bars)
        QVERIFY2(QTest::qWaitForWindowExposed(bar, kWorkTimeoutMs), bar->metaObject()->className());
    drawnOnScreen(); // the X server has taken their maps and places

    int whenOpened = -1;
    int afterRaise = -1;
    int afterShow = -1;
    whenModal([&](QWidget *box) {
        QVERIFY(QTest::qWaitForWindowExposed(box, kWorkTimeoutMs));
        whenOpened = coveredAfterSettling(box);
        x11grab(box->frameGeometry().adjusted(-60, -60, 60, 60) & m_screen,
                QStringLiteral("box_above_bars_") + serverName());
        // The bars' keep-on-top raising, as the start bar's timer and the main window do it.
        m_main->startBar->onTimerTop();
        m_main->boardView->raiseBars();
        for (QWidget *bar : bars)
            bar->raise();
        afterRaise = coveredAfterSettling(box);
        // A bar shown again while the box is open.
        m_main->boardView->styleBar->hide();
        m_main->boardView->styleBar->show();
        afterShow = coveredAfterSettling(box);
        box->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
    });
    const int answer = MessageBoxCustom::showSubjectMessage(
        nullptr, QStringLiteral("Delete Board"), QStringLiteral("Delete Board"), Qt::AlignCenter,
        QStringLiteral("Are you sure you want to delete this page?"), Qt::AlignHCenter | Qt::AlignTop,
        QStringLiteral("OK"), QStringLiteral("Cancel"), MessageBoxCustom::PrimaryCancel);
    QCOMPARE(answer, int(MessageBoxCustom::ResultOk));
    QCOMPARE(whenOpened, 0);
    QCOMPARE(afterRaise, 0);
    QCOMPARE(afterShow, 0);
    m_main->boardView->hideAllBars();
    m_main->startBar->trainingBar->closeBar();
    m_main->hide();
}

// A training page opened from the start bar fills the screen and takes the focus; 2 s later the
// start bar and its expand bar stand above it, on the screen.
void TestShellWindows::startBarAboveTrainingPage()
{
    backToDesk();
    StartBar *bar = m_main->startBar;
    TrainingBar *training = bar->trainingBar;
    QVERIFY(xClick(centreOf(bar->expandBar->toolButtonTraining), {QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY(waitUntil([&] { return m_x.isViewable(training); }, kWorkTimeoutMs));
    QVERIFY(
        xClick(centreOf(training->button(TrainingBar::VideoFilePage)), {QStringLiteral("click"), QStringLiteral("1")}));
    TrainingWidget *page = training->trainingWidget();
    QVERIFY(waitUntil([&] { return m_x.isViewable(page); }, kWorkTimeoutMs));
    QCOMPARE(m_x.geometry(page), m_screen);
    // The bars are raised above the page by the program's timer.
    QVERIFY(waitUntil(
        [&] {
            const int index = m_x.stackingIndex(page);
            return m_x.stackingIndex(bar) > index && m_x.stackingIndex(bar->expandBar) > index;
        },
        kWorkTimeoutMs));
    drawnOnScreen();

    const int pageIndex = m_x.stackingIndex(page);
    QVERIFY(pageIndex >= 0);
    QVERIFY(m_x.isViewable(bar));
    QVERIFY(m_x.isViewable(bar->expandBar));
    QVERIFY2(m_x.stackingIndex(bar) > pageIndex,
             qPrintable(QStringLiteral("start bar %1, page %2").arg(m_x.stackingIndex(bar)).arg(pageIndex)));
    QVERIFY2(
        m_x.stackingIndex(bar->expandBar) > pageIndex,
        qPrintable(QStringLiteral("expand bar %1, page %2").arg(m_x.stackingIndex(bar->expandBar)).arg(pageIndex)));
    // The screen shows the start disc and the expand bar's buttons, not the page.
    const QImage shot = x11grab(m_screen, QStringLiteral("startbar_over_training_page_") + serverName());
    QVERIFY(!shot.isNull());
    for (QWidget *button : {static_cast<QWidget *>(bar->toolButtonDesktopStart),
                            static_cast<QWidget *>(bar->expandBar->toolButtonTraining),
                            static_cast<QWidget *>(bar->expandBar->toolButtonRecorder)}) {
        const double shown = shownShare(button, shot);
        QVERIFY2(shown > 0.95, qPrintable(QStringLiteral("%1 of %2 shown").arg(shown).arg(button->objectName())));
    }

    // The page's own way out.
    QVERIFY(static_cast<VideoFileView *>(training->page(TrainingBar::VideoFilePage))->stop());
    QVERIFY(waitUntil([&] { return !m_x.isViewable(page); }, kWorkTimeoutMs));
}

void TestShellWindows::deskMenuInsideTheScreen_data()
{
    QTest::addColumn<QPoint>("home");
    // The menu above the start button, else below it.
    QTest::addColumn<bool>("above");
    QTest::newRow("bottom edge, middle") << QPoint(870, 972) << true;
    QTest::newRow("top edge, middle") << QPoint(870, 0) << false;
    QTest::newRow("left edge") << QPoint(0, 500) << true;
    QTest::newRow("right edge") << QPoint(1740, 500) << true;
    QTest::newRow("top left corner") << QPoint(0, 0) << false;
    QTest::newRow("top right corner") << QPoint(1740, 0) << false;
    QTest::newRow("bottom left corner") << QPoint(0, 972) << true;
    QTest::newRow("bottom right corner") << QPoint(1740, 972) << true;
    QTest::newRow("just too high") << QPoint(600, 309) << false;
    QTest::newRow("just high enough") << QPoint(600, 310) << true;
}

// A right click on the start button, wherever the start bar stands: the menu lies inside the
// screen, clear of the start button.
void TestShellWindows::deskMenuInsideTheScreen()
{
    QFETCH(QPoint, home);
    QFETCH(bool, above);
    backToDesk(home);
    QWidget *start = m_main->startBar->toolButtonDesktopStart;
    const QRect button(start->mapToGlobal(QPoint(0, 0)), start->size());
    QVERIFY(xClick(centreOf(start), {QStringLiteral("click"), QStringLiteral("3")}));
    QVERIFY(waitUntil([] { return openMenu() != nullptr; }, kWorkTimeoutMs));
    MenuWidget *menu = openMenu();
    QVERIFY(waitUntil([&] { return m_x.isViewable(menu); }, kWorkTimeoutMs));
    drawnOnScreen();
    const QRect shown = m_x.geometry(menu);
    QCOMPARE(shown.size(), QSize(291, 310));
    QVERIFY2(m_screen.contains(shown), qPrintable(QStringLiteral("menu at %1,%2").arg(shown.x()).arg(shown.y())));
    QVERIFY2(!shown.intersects(button), qPrintable(QStringLiteral("menu at %1,%2").arg(shown.x()).arg(shown.y())));
    if (above)
        QCOMPARE(shown.bottom(), button.top() - 1);
    else
        QCOMPARE(shown.top(), button.bottom() + 1);
    // Beside the start button as far as the screen lets it: 90 px to its left.
    QCOMPARE(shown.left(), qBound(0, button.left() - 90, m_screen.width() - shown.width()));
    if (QTest::currentDataTag() == QLatin1String("top edge, middle"))
        QVERIFY(!x11grab(shown.united(button).adjusted(-20, -20, 20, 20) & m_screen,
                         QStringLiteral("deskmenu_top_edge_") + serverName())
                     .isNull());
    menu->close();
}

void TestShellWindows::dialogsCentred_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("settings, from the desk menu") << "settings";
    QTest::newRow("about, from the whiteboard menu") << "about";
    QTest::newRow("message box") << "box";
    QTest::newRow("update notice") << "notice";
}

// The right click on a start button and the menu's entry, through the X server; the window
// of class T that it opens.
template<typename T>
T *chooseFromMenu(QWidget *startButton, int entry)
{
    if (!xClick(centreOf(startButton), {QStringLiteral("click"), QStringLiteral("3")}) ||
        !waitUntil([] { return openMenu() != nullptr; }, 2000))
        return nullptr;
    if (!xClick(centreOf(openMenu()->findChildren<QToolButton *>().at(entry)),
                {QStringLiteral("click"), QStringLiteral("1")}) ||
        !waitUntil([] { return shownWindow<T>() != nullptr; }, 3000))
        return nullptr;
    return shownWindow<T>();
}

QRect TestShellWindows::placeOnScreen(QWidget *window, const QString &name)
{
    if (!waitUntil([&] { return m_x.isViewable(window); }, kWorkTimeoutMs))
        return QRect();
    drawnOnScreen();
    x11grab(m_screen, name + QStringLiteral("_") + serverName());
    return m_x.geometry(window);
}

// Each stands in the middle of the screen (within 2 px), however the server places windows.
void TestShellWindows::dialogsCentred()
{
    QFETCH(QString, window);
    QRect placed;
    if (window == QLatin1String("settings")) {
        backToDesk();
        SettingsDialog *dialog = chooseFromMenu<SettingsDialog>(m_main->startBar->toolButtonDesktopStart, 2);
        QVERIFY(dialog);
        placed = placeOnScreen(dialog, QStringLiteral("settings_centred"));
        dialog->close();
    } else if (window == QLatin1String("about")) {
        openWhiteboard();
        AboutDialog *dialog = chooseFromMenu<AboutDialog>(m_main->boardView->firstBar->ui->toolButtonStart, 2);
        QVERIFY(dialog);
        placed = placeOnScreen(dialog, QStringLiteral("about_centred"));
        dialog->close();
        backToDesk();
    } else if (window == QLatin1String("box")) {
        whenModal([&](QWidget *box) {
            placed = placeOnScreen(box, QStringLiteral("box_centred"));
            box->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
        });
        MessageBoxCustom::showSubjectMessage(
            nullptr, QStringLiteral("Information"), QStringLiteral("No USB device"), Qt::AlignCenter,
            QStringLiteral("No USB device found, please check if the USB is inserted"), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("Got it"), QString(), MessageBoxCustom::PrimaryOk);
    } else {
        auto *notice = new UpdaterTooltip(nullptr);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->show();
        placed = placeOnScreen(notice, QStringLiteral("update_notice_centred"));
        notice->close();
    }
    QVERIFY(!placed.isEmpty());
    const QPoint off = offCentre(placed, m_screen);
    QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2, qPrintable(QStringLiteral("at %1,%2 (%3,%4 off the middle)")
                                                                      .arg(placed.x())
                                                                      .arg(placed.y())
                                                                      .arg(off.x())
                                                                      .arg(off.y())));
}

// The settings' on-screen keyboard opened from its icon, with the start bar at home at the
// screen's bottom: the centre of every key lies in no other window of the program (the bars
// kept on top among them), and the bottom row, nearest the bars, takes clicks through the X server.
void TestShellWindows::keyboardKeysClearOfTheBars()
{
    backToDesk();
    SettingsDialog *dialog = chooseFromMenu<SettingsDialog>(m_main->startBar->toolButtonDesktopStart, 2);
    QVERIFY(dialog);
    QVERIFY(waitUntil([&] { return m_x.isViewable(dialog); }, kWorkTimeoutMs));
    auto *icon = dialog->findChild<QToolButton *>(QStringLiteral("toolButtonVirtualKeyBoard"));
    QVERIFY(icon && icon->isVisible());
    QVERIFY(xClick(centreOf(icon), {QStringLiteral("click"), QStringLiteral("1")}));
    QWidget *keyboard = dialog->virtualKeyBoard();
    QVERIFY(waitUntil([&] { return m_x.isViewable(keyboard); }, kWorkTimeoutMs));
    drawnOnScreen();
    x11grab(m_screen, QStringLiteral("keyboard_clear_of_bars_") + serverName());

    const QRect shown = m_x.geometry(keyboard);
    QVERIFY(m_screen.contains(shown));
    // The bars are raised above the keyboard whenever the program keeps them on top: every other
    // window of the program counts, wherever it stacks now.
    QList<QWidget *> others;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != keyboard && m_x.isViewable(w))
            others.append(w);
    }
    QVERIFY(others.contains(m_main->startBar));
    QVERIFY(others.contains(m_main->startBar->expandBar));
    const QList<QToolButton *> keys = keyboard->findChildren<QToolButton *>();
    QVERIFY(keys.size() > 50);
    for (QToolButton *key : keys) {
        const QPoint centre = shown.topLeft() + key->mapTo(keyboard, key->rect().center());
        for (QWidget *w : qAsConst(others)) {
            QVERIFY2(!m_x.geometry(w).contains(centre),
                     qPrintable(QStringLiteral("key %1 at %2,%3 is under %4 at %5,%6 %7x%8")
                                    .arg(key->objectName())
                                    .arg(centre.x())
                                    .arg(centre.y())
                                    .arg(QString::fromLatin1(w->metaObject()->className()))
                                    .arg(m_x.geometry(w).x())
                                    .arg(m_x.geometry(w).y())
                                    .arg(m_x.geometry(w).width())
                                    .arg(m_x.geometry(w).height())));
        }
    }
    for (const char *name : {"b", "n", "m", "dh", "jh", "space"}) {
        auto *key = keyboard->findChild<QToolButton *>(QStringLiteral("toolButton_") + QLatin1String(name));
        QVERIFY(key);
        QSignalSpy clicked(key, &QToolButton::clicked);
        QVERIFY(xClick(shown.topLeft() + key->mapTo(keyboard, key->rect().center()),
                       {QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY2(waitUntil([&] { return clicked.count() == 1; }, kWorkTimeoutMs), name);
    }
    dialog->close();
}

#ifndef SHELL_WINDOWS_OWN_SERVER
// What only a window manager does: close a window by its key.
class TestShellWindowsUnderManager : public TestShellWindows
{
    Q_OBJECT
private slots:
    void closeByWindowManager_data();
    void closeByWindowManager();
};

void TestShellWindowsUnderManager::closeByWindowManager_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("whiteboard") << "whiteboard";
    QTest::newRow("multi-pen page") << "multipen";
    QTest::newRow("screen annotation") << "annotation";
    QTest::newRow("document camera") << "camera";
}

// Alt+F4 on the window of the whiteboard (or the annotation, or the camera) leaves the start bar
// on the screen, above the rest, and a double click on it opens the whiteboard again.
void TestShellWindowsUnderManager::closeByWindowManager()
{
    QFETCH(QString, mode);
    StartBar *bar = m_main->startBar;
    QWidget *closed = nullptr;
    if (mode == QLatin1String("whiteboard") || mode == QLatin1String("multipen")) {
        openWhiteboard();
        closed = m_main.get();
        if (mode == QLatin1String("multipen")) {
            m_main->boardView->onMultiPen();
            QCOMPARE(m_main->currentWidget(), m_main->multiPenWidget);
        }
    } else if (mode == QLatin1String("annotation")) {
        backToDesk();
        QVERIFY(xClick(centreOf(bar->expandBar->toolButtonMark), {QStringLiteral("click"), QStringLiteral("1")}));
        closed = m_main->markOverlay;
        QVERIFY(waitUntil([&] { return m_x.isViewable(closed); }, kWorkTimeoutMs));
        QVERIFY(waitUntil([&] { return !m_x.isViewable(bar); }, kWorkTimeoutMs));
    } else {
        backToDesk();
        m_main->openCamera();
        closed = m_main->cameraStack;
        QVERIFY(waitUntil([&] { return m_x.isViewable(closed); }, kWorkTimeoutMs));
    }
    // The window manager gives the new window the focus.
    QVERIFY2(waitUntil([&] { return QApplication::activeWindow() == closed; }, kWorkTimeoutMs),
             QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none active");
    QVERIFY(runXdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
    QVERIFY2(waitUntil([&] { return !m_x.isViewable(closed); }, kWorkTimeoutMs), "the window stays");
    QVERIFY2(waitUntil([&] { return m_x.isViewable(bar); }, kWorkTimeoutMs), "no start bar on the screen");
    // It stays: nothing the program has timed after the close hides it again.
    TimedStep later(500);
    later.start();
    QVERIFY(later.wait());
    drawnOnScreen();
    QVERIFY(m_x.isViewable(bar));
    QVERIFY(m_screen.contains(m_x.geometry(bar)));
    QVERIFY(m_main->isVisible() == false);
    QVERIFY(!m_main->isCameraOpen);
    QVERIFY(!m_main->markView->isVisible());
    QWidget *start = bar->toolButtonDesktopStart;
    const QImage shot = x11grab(m_screen, QStringLiteral("after_alt_f4_") + mode);
    QVERIFY(!shot.isNull());
    const double shown = shownShare(start, shot);
    QVERIFY2(shown > 0.95, qPrintable(QStringLiteral("%1 of the start disc shown").arg(shown)));

    // Reachable: the start button's double click opens the whiteboard (both clicks in one call,
    // without a gap a busy machine could stretch past the button's window).
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    QVERIFY(xClick(centreOf(start), {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                     QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("1")}));
    QVERIFY2(waitUntil([&] { return m_x.isViewable(m_main.get()); }, kWorkTimeoutMs), "the whiteboard did not open");
    QCOMPARE(m_main->currentWidget(), m_main->boardPage());
    m_main->switchToDesk();
}
#endif

int main(int argc, char **argv)
{
#ifdef SHELL_WINDOWS_OWN_SERVER
    // A bare X server of the test's own: no window manager, nobody else's windows.
    XvfbProcess xvfb;
    if (!xvfb.start(QStringLiteral("1920x1080x24"))) {
        fprintf(stderr, "FAIL: no X server (Xvfb) started\n");
        return 1;
    }
    qputenv("DISPLAY", xvfb.displayName().toLocal8Bit());
#else
    // The display with the window manager that the test script starts; without it the test
    // cannot see what it is about.
    const QByteArray wmDisplay = qgetenv("BRASKO_WM_DISPLAY");
    if (wmDisplay.isEmpty()) {
        fprintf(stderr, "FAIL: BRASKO_WM_DISPLAY is not set (scripts/test-env.sh: brasko_start_wm_display)\n");
        return 1;
    }
    qputenv("DISPLAY", wmDisplay);
#endif
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        SingleInstanceApplication app(argc, argv);
#ifdef SHELL_WINDOWS_OWN_SERVER
        TestShellWindows test;
#else
        TestShellWindowsUnderManager test;
#endif
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "test_shellwindows.moc"
