// Under a window manager (openbox on the test script's second display) a message box stays above
// every bar of the program while it is open: the board's bars, the start bar with its expand bar
// and the training bar, also when they are raised or shown again meanwhile.
#include "BoardListWidget.h"
#include "BoardView.h"
#include "ExpandBar.h"
#include "FirstBar.h"
#include "Globals.h"
#include "MainWidget.h"
#include "MessageBoxCustom.h"
#include "Screenshots.h"
#include "SecBar.h"
#include "SingleInstanceApplication.h"
#include "StartBar.h"
#include "StyleBar.h"
#include "TestSupport.h"
#include "TrainingBar.h"
#include "WidgetTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <functional>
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

// Keeps what the screen shows of area in <bin>/screenshots/<name>.png.
void keepScreenPicture(const QRect &area, const QString &name)
{
    const QString dir = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Waits until the screen has settled, then counts what covers the box.
int coveredAfterSettling(QWidget *box)
{
    int covered = coveredPixels(box);
    for (int i = 0; i < 20 && covered > 0; ++i) {
        QTest::qWait(100);
        covered = coveredPixels(box);
    }
    return covered;
}
} // namespace

class TestBoxAboveBars : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void boxAboveEveryBar();

private:
    // The bars, all across the middle of the screen where the box opens.
    QList<QWidget *> showBarsAcrossTheMiddle();

    std::unique_ptr<TestAppDir> m_app;
    std::unique_ptr<MainWidget> m_main;
};

void TestBoxAboveBars::initTestCase()
{
    Globals::initGlobals();
    qApp->setStyleSheet(programStyleSheet());
    m_app.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    Globals::storeAppTraining(true);
    Globals::storeTrainingIP(QStringLiteral("127.0.0.9"));
    Globals::loadEnglish();
    m_main.reset(new MainWidget);
}

void TestBoxAboveBars::cleanupTestCase()
{
    m_main.reset();
}

QList<QWidget *> TestBoxAboveBars::showBarsAcrossTheMiddle()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint middle = screen.center();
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

void TestBoxAboveBars::boxAboveEveryBar()
{
    const QList<QWidget *> bars = showBarsAcrossTheMiddle();
    for (QWidget *bar : bars)
        QVERIFY2(QTest::qWaitForWindowExposed(bar), bar->metaObject()->className());
    QTest::qWait(300);

    int whenOpened = -1;
    int afterRaise = -1;
    int afterShow = -1;
    whenModal([&](QWidget *box) {
        QVERIFY(QTest::qWaitForWindowExposed(box));
        whenOpened = coveredAfterSettling(box);
        keepScreenPicture(box->frameGeometry().adjusted(-60, -60, 60, 60), QStringLiteral("box_above_bars"));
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
}

int main(int argc, char **argv)
{
    // The display with the window manager that the test script starts; without it the test
    // cannot see what it is about.
    const QByteArray wmDisplay = qgetenv("BRASKO_WM_DISPLAY");
    if (wmDisplay.isEmpty()) {
        fprintf(stderr, "FAIL: BRASKO_WM_DISPLAY is not set (scripts/test-env.sh: brasko_start_wm_display)\n");
        return 1;
    }
    qputenv("DISPLAY", wmDisplay);
    qputenv("QT_QPA_PLATFORM", "xcb");
    SingleInstanceApplication app(argc, argv);
    TestBoxAboveBars test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_boxabovebars.moc"
