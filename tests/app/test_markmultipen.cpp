#include "AppResources.h"
#include "BoardItemType.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "BoardViewTestSupport.h"
#include "ExpandBar.h"
#include "FirstBar.h"
#include "MainWidget.h"
#include "MarkView.h"
#include "MarkViewToolBar.h"
#include "MultiPenView.h"
#include "MultiPenWidget.h"
#include "ProgramEventLoop.h"
#include "ScreenGeometry.h"
#include "Screenshots.h"
#include "SingleInstanceApplication.h"
#include "StartBar.h"
#include "TestSupport.h"
#include "TouchButton.h"

#include "ui_MarkViewToolBar.h"
#include "ui_MultiPenWidget.h"

#include <QDir>
#include <QGraphicsPixmapItem>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace boardviewtest;

// Screen annotation and the multi-pen page through the real main window: opened from the
// expand bar and from the whiteboard, drawn on through the X server, closed back to where
// the teacher was.
class TestMarkMultiPen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void annotationFromExpandBar();
    void annotationOverTheWhiteboard();
    void multiPenAndBack();
    void quitFromTheMultiPenPage();

private:
    static bool clickThroughX(QWidget *w);
    static bool dragThroughX(const QPoint &from, const QPoint &to);
    static int strokes(QGraphicsScene *scene);
    QStringList marks() const;
    bool waitForAnnotation();

    TestAppDir *m_dir = nullptr;
    MainWidget *m_main = nullptr;
    QTouchDevice *m_touch = nullptr;
};

void TestMarkMultiPen::initTestCase()
{
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    qApp->setStyleSheet(programStyleSheet());
    m_touch = QTest::createTouchDevice();
    if (QGuiApplication::primaryScreen()->geometry() != QRect(0, 0, 1920, 1080))
        QFAIL("needs the test display of 1920 x 1080 that scripts/test.sh starts");
}

void TestMarkMultiPen::init()
{
    waitAwayFromMidnight();
    m_dir = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    m_main = new MainWidget;
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
}

void TestMarkMultiPen::cleanup()
{
    QVERIFY(BoardScene::waitForSaves(20000));
    QCoreApplication::processEvents();
    // The main window leaves the start bar to the process: the next test's screen is clear of it.
    StartBar *startBar = m_main->startBar;
    startBar->expandBar->hide();
    startBar->hide();
    delete m_main;
    delete startBar;
    m_main = nullptr;
    flushDeletes();
    delete m_dir;
    m_dir = nullptr;
}

bool TestMarkMultiPen::clickThroughX(QWidget *w)
{
    const QPoint c = w->mapToGlobal(w->rect().center());
    return runXdotool({"mousemove", "--sync", QString::number(c.x()), QString::number(c.y())}) &&
           runXdotool({"click", "1"});
}

bool TestMarkMultiPen::dragThroughX(const QPoint &from, const QPoint &to)
{
    if (!runXdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"}))
        return false;
    for (int i = 1; i <= 10; ++i) {
        const QPoint p = from + (to - from) * i / 10;
        if (!runXdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}))
            return false;
        QTest::qWait(30);
    }
    // The release has reached the program before anything else happens.
    return runXdotool({"mouseup", "1"}) &&
           waitUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }, 3000);
}

int TestMarkMultiPen::strokes(QGraphicsScene *scene)
{
    int n = 0;
    for (QGraphicsItem *item : scene->items())
        n += item->type() == PathItemGroupType;
    return n;
}

QStringList TestMarkMultiPen::marks() const
{
    return BaseScene::getMarkDirByDate(QDate::currentDate()).entryList({"*.png"}, QDir::Files, QDir::Name);
}

bool TestMarkMultiPen::waitForAnnotation()
{
    return waitUntil([this] { return m_main->markOverlay->isVisible() && m_main->markView->markScene(); }, 3000) &&
           QTest::qWaitForWindowExposed(m_main->markOverlay);
}

void TestMarkMultiPen::annotationFromExpandBar()
{
    // The desk: only the start bar, its expand bar open.
    m_main->switchToDesk();
    QVERIFY(!m_main->isVisible());
    QVERIFY(m_main->startBar->isVisible());
    QElapsedTimer clock;
    clock.start();
    m_main->startBar->expandBar->toolButtonMark->click();
    QVERIFY(waitForAnnotation());
    // Not before the 400 ms pause, and without the start bar.
    QVERIFY(clock.elapsed() >= 400);
    QVERIFY(!m_main->startBar->isVisible());
    MarkView *view = m_main->markView;
    QCOMPARE(view->geometry(), QRect(0, 0, 1920, 1080));

    BoardScene *page = view->markScene();
    QVERIFY(dragThroughX(QPoint(200, 300), QPoint(800, 340)));
    QTRY_COMPARE(strokes(page), 1);
    QTest::touchEvent(m_main->markOverlay, m_touch).press(0, QPoint(200, 600), view->viewport());
    for (int x = 230; x <= 800; x += 30) {
        QTest::qWait(25);
        QTest::touchEvent(m_main->markOverlay, m_touch).move(0, QPoint(x, 600), view->viewport());
    }
    QTest::touchEvent(m_main->markOverlay, m_touch).release(0, QPoint(800, 600), view->viewport());
    QCOMPARE(strokes(page), 2);
    // Two strokes apart: the finger's does not start where the mouse's ended.
    for (QGraphicsItem *item : page->items())
        if (item->type() == PathItemGroupType)
            QVERIFY2(item->sceneBoundingRect().height() < 60,
                     qPrintable(QString::number(item->sceneBoundingRect().height())));

    QVERIFY(clickThroughX(view->toolBar()->ui->toolButtonBoard));
    QTRY_VERIFY(view->boardOpen());
    QTest::qWait(MarkView::slideMs + 200);
    QCOMPARE(view->geometry(), QRect(0, 0, 1280, 1080));
    QCOMPARE(view->boardView()->geometry(), QRect(1280, 0, 740, 1080));
    QVERIFY(dragThroughX(QPoint(1400, 300), QPoint(1800, 500)));
    QTRY_COMPARE(strokes(view->boardScene()), 1);
    QTest::qWait(100);
    const QString dir = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    QVERIFY(
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/mainwindow_mark_sideboard.png")));

    QVERIFY(clickThroughX(view->toolBar()->ui->toolButtonClose));
    QTRY_VERIFY(!m_main->markOverlay->isVisible());
    QCOMPARE(view->geometry(), QRect(0, 0, 1920, 1080));
    QVERIFY(view->transform().isIdentity());
    // Back at the desk with the expand bar open.
    QVERIFY(m_main->startBar->isVisible());
    QVERIFY(m_main->startBar->expandBar->isVisible());
    QVERIFY(m_main->startBar->expandBar->isExpanded);
    QVERIFY(!m_main->isVisible());
    QVERIFY(waitUntil([this] { return marks().size() == 1; }, 10000));
    QVERIFY(BoardScene::waitForSaves(20000));
    const QImage mark(BaseScene::getMarkDirByDate(QDate::currentDate()).filePath(marks().first()));
    QCOMPARE(mark.size(), QSize(3840, 1080));
}

void TestMarkMultiPen::annotationOverTheWhiteboard()
{
    m_main->switchToBoard();
    BoardView *board = m_main->boardView;
    BoardScene *current = board->boardScene();
    QTest::qWait(200);
    m_main->markScreen();
    QVERIFY(waitForAnnotation());
    // The grab shows the whiteboard: its page colour at the middle of the screen.
    const QImage shot = m_main->markView->screenshotItem()->pixmap().toImage();
    QCOMPARE(shot.size(), QSize(1920, 1080));
    QCOMPARE(shot.pixelColor(960, 400).rgb(), current->backgroundColor().rgb());
    // One annotation at a time.
    m_main->markScreen();
    QTest::qWait(600);
    QCOMPARE(m_main->markView->screenshotItem()->pixmap().toImage(), shot);

    QVERIFY(dragThroughX(QPoint(300, 300), QPoint(900, 500)));
    QTRY_COMPARE(strokes(m_main->markView->markScene()), 1);
    QVERIFY(keepScreenshot(m_main->markOverlay, QStringLiteral("mainwindow_mark_whiteboard")));
    QVERIFY(clickThroughX(m_main->markView->toolBar()->ui->toolButtonClose));
    QTRY_VERIFY(!m_main->markOverlay->isVisible());
    // The whiteboard is still there with the same page; nothing was drawn on it.
    QVERIFY(m_main->isVisible());
    QCOMPARE(m_main->currentWidget(), board);
    QCOMPARE(board->boardScene(), current);
    QCOMPARE(strokes(current), 0);
    QVERIFY(waitUntil([this] { return marks().size() == 1; }, 10000));
}

void TestMarkMultiPen::multiPenAndBack()
{
    m_main->switchToBoard();
    BoardView *board = m_main->boardView;
    BoardScene *current = board->boardScene();
    board->onMultiPen();
    QCOMPARE(m_main->currentWidget(), m_main->multiPenWidget);
    MultiPenView *view = m_main->multiPenWidget->ui->view10Point;
    BoardScene *page = view->multiPenScene();
    QVERIFY(page);
    QVERIFY(page != current);
    QVERIFY(!board->scenes.contains(page));
    QCOMPARE(page->inputMode(), int(BoardScene::MultiTouchInput));
    QVERIFY(!m_main->startBar->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    QTest::qWait(100);

    QTest::QTouchEventSequence seq = QTest::touchEvent(m_main, m_touch, false);
    for (int f = 0; f < 5; ++f)
        seq.press(f, QPoint(300 + 300 * f, 300), view->viewport());
    seq.commit();
    for (int step = 1; step <= 10; ++step) {
        QTest::qWait(25);
        for (int f = 0; f < 5; ++f)
            seq.move(f, QPoint(300 + 300 * f + 15 * step, 300 + 30 * step), view->viewport());
        seq.commit();
    }
    for (int f = 0; f < 5; ++f)
        seq.release(f, QPoint(300 + 300 * f + 150, 600), view->viewport());
    seq.commit();
    QCOMPARE(strokes(page), 5);
    QVERIFY(keepScreenshot(m_main, QStringLiteral("mainwindow_multipen")));
    const QString image = page->imageFilePath();
    QPointer<BoardScene> multi = page;

    QVERIFY(clickThroughX(m_main->multiPenWidget->closeButton()));
    QTRY_COMPARE(m_main->currentWidget(), board);
    QCOMPARE(board->boardScene(), current);
    QTRY_VERIFY(board->firstBar->isVisible());
    // What the fingers drew was saved, and the page went.
    QVERIFY(BoardScene::waitForSaves(20000));
    QVERIFY(QFileInfo::exists(image));
    QVERIFY(waitUntil([&multi] { return flushDeletes(), multi.isNull(); }, 5000));
}

// Quitting while the multi-pen page shows saves what the fingers drew on it: the quit sequence
// runs in the program's event loop and ends it.
void TestMarkMultiPen::quitFromTheMultiPenPage()
{
    m_main->switchToBoard();
    m_main->boardView->onMultiPen();
    MultiPenView *view = m_main->multiPenWidget->ui->view10Point;
    BoardScene *page = view->multiPenScene();
    QVERIFY(page);
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    QTest::QTouchEventSequence seq = QTest::touchEvent(m_main, m_touch, false);
    seq.press(0, QPoint(400, 300), view->viewport()).commit();
    for (int step = 1; step <= 10; ++step) {
        QTest::qWait(25);
        seq.move(0, QPoint(400 + 30 * step, 300 + 20 * step), view->viewport()).commit();
    }
    seq.release(0, QPoint(700, 500), view->viewport()).commit();
    QCOMPARE(strokes(page), 1);
    const QString state = page->stateFilePath();

    QTimer::singleShot(0, m_main, &MainWidget::onQuitApp);
    QVERIFY(runProgramEventLoop(20000));
    QVERIFY(BoardScene::waitForSaves(20000));
    QVERIFY2(QFileInfo::exists(state), qPrintable(state));
    QVERIFY(!m_main->isVisible());
}

int main(int argc, char **argv)
{
    SingleInstanceApplication app(argc, argv);
    TestMarkMultiPen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_markmultipen.moc"
