#include "../widgets/WidgetTestSupport.h"
#include "AppResources.h"
#include "BoardItemType.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "BoardViewTestSupport.h"
#include "DlbClickButton.h"
#include "FirstBar.h"
#include "MainWidget.h"
#include "MapView.h"
#include "PathItemGroup.h"
#include "PenSettingsBar.h"
#include "ScreenGeometry.h"
#include "SecBar.h"
#include "SingleInstanceApplication.h"
#include "StyleBar.h"
#include "TestSupport.h"

#include "ui_FirstBar.h"
#include "ui_PenSettingsBar.h"
#include "ui_SecBar.h"
#include "ui_StyleBar.h"

#include <QDir>
#include <QFile>
#include <QGraphicsRectItem>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <functional>

using namespace boardviewtest;

class TestBoardSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindow();
    void screenshotWithBars();
    void userSession();
    void startButtonThroughXServer();

private:
    void drawWithMouse(BoardView *view, const QList<QPoint> &points);
    void eraseWithFinger(BoardView *view, const QList<QPoint> &points);
    static int countType(BoardScene *page, int type, const QRectF &area = QRectF());
    void openSecondBar(BoardView *view);
    void panWithTwoFingers(BoardView *view, int steps, const QPoint &step, const std::function<void()> &during);

    TestAppDir *m_dir = nullptr;
    MainWidget *m_main = nullptr;
    QTouchDevice *m_touch = nullptr;
    qint64 m_clock = 10000;
};

void TestBoardSession::initTestCase()
{
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    QFile styleSheet(QStringLiteral(":/resources/qss/default.qss"));
    QVERIFY(styleSheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    m_touch = QTest::createTouchDevice();
}

void TestBoardSession::init()
{
    m_dir = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    m_main = new MainWidget;
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main, kWorkTimeoutMs));
}

void TestBoardSession::cleanup()
{
    delete m_main;
    m_main = nullptr;
    flushDeletes();
    delete m_dir;
    m_dir = nullptr;
}

// Items of one type on the page, or only those over an area.
int TestBoardSession::countType(BoardScene *page, int type, const QRectF &area)
{
    int n = 0;
    for (QGraphicsItem *item : area.isNull() ? page->items() : page->items(area))
        if (item->type() == type)
            ++n;
    return n;
}

void TestBoardSession::drawWithMouse(BoardView *view, const QList<QPoint> &points)
{
    view->boardScene()->setClock([this] { return m_clock; });
    QWidget *vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, points.first());
    for (int i = 1; i < points.size(); ++i) {
        m_clock += 30;
        QMouseEvent move(QEvent::MouseMove, points.at(i), vp->mapToGlobal(points.at(i)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, points.last());
}

void TestBoardSession::eraseWithFinger(BoardView *view, const QList<QPoint> &points)
{
    view->boardScene()->setClock([this] { return m_clock; });
    QWidget *vp = view->viewport();
    finger(m_touch, vp, Qt::TouchPointPressed, points.first());
    for (int i = 1; i < points.size(); ++i) {
        m_clock += 30;
        finger(m_touch, vp, Qt::TouchPointMoved, points.at(i));
    }
    finger(m_touch, vp, Qt::TouchPointReleased, points.last());
}

// Two fingers 200 px apart move together; during() runs while they are still down.
void TestBoardSession::panWithTwoFingers(BoardView *view, int steps, const QPoint &step,
                                         const std::function<void()> &during)
{
    view->boardScene()->setClock([this] { return m_clock; });
    QWidget *vp = view->viewport();
    QPoint a(800, 500), b(1000, 500);
    QTest::touchEvent(vp->window(), m_touch).press(0, a, vp).press(1, b, vp);
    for (int i = 0; i < steps; ++i) {
        m_clock += 40;
        a += step;
        b += step;
        QTest::touchEvent(vp->window(), m_touch).move(0, a, vp).move(1, b, vp);
    }
    during();
    QTest::touchEvent(vp->window(), m_touch).release(0, a, vp).release(1, b, vp);
}

void TestBoardSession::openSecondBar(BoardView *view)
{
    // A real click on the start button: the single click is told apart from a double click.
    QTest::mouseClick(view->firstBar->ui->toolButtonStart, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(view->secBar->isVisible(), kWorkTimeoutMs);
}

// The main window fills the screen with the whiteboard and switches between desk and board.
void TestBoardSession::mainWindow()
{
    QCOMPARE(m_main->size(), QSize(1920, 1080));
    QCOMPARE(m_main->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    BoardView *view = m_main->boardView;
    QCOMPARE(m_main->currentWidget(), view);
    QCOMPARE(view->parentWidget(), m_main);
    QVERIFY(view->firstBar->isVisible());
    QCOMPARE(view->scenes.size(), 1);
    QVERIFY(!m_main->cameraStack->isVisible());
    QVERIFY(m_main->cameraStack->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(m_main->markOverlay->windowFlags() & Qt::WindowStaysOnTopHint);

    // The start button's double click goes to the desk; a second start brings the board back.
    emit view->firstBar->ui->toolButtonStart->dlbClicked();
    QVERIFY(!m_main->isVisible());
    QVERIFY(!view->firstBar->isVisible());
    m_main->appAlreadyRunning();
    QVERIFY(m_main->isVisible());
    QCOMPARE(m_main->currentWidget(), view);
    QTRY_VERIFY_WITH_TIMEOUT(view->firstBar->isVisible(), kWorkTimeoutMs);

    // The recording start and end reach the second bar's record button.
    const int width = view->secBar->width();
    m_main->onBoardciewSecBarRecordBtnHide();
    QCOMPARE(view->secBar->width(), width - 102);
    m_main->onBoardciewSecBarRecordBtnShow();
    QCOMPARE(view->secBar->width(), width);
}

// The board with its first and second bars open: the bars stand bottom centre, the second
// on the first, and every button shows its picture on the screen.
void TestBoardSession::screenshotWithBars()
{
    BoardView *view = m_main->boardView;
    // As at a start: from the desk to the board.
    m_main->switchToDesk();
    m_main->appAlreadyRunning();
    QVERIFY(QTest::qWaitForWindowExposed(m_main, kWorkTimeoutMs));
    openSecondBar(view);
    drawnOnScreen();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("board_with_bars.png"));
    QVERIFY(shot.save(file));
    QCOMPARE(shot.size(), QSize(1920, 1080));

    const QRect first = screenRect(view->firstBar);
    const QRect sec = screenRect(view->secBar);
    QCOMPARE(first.center().x(), 959);
    QCOMPARE(first.top(), 1079 - first.height() - 20);
    QCOMPARE(sec.bottom() + 1, first.top());
    QVERIFY(qAbs(sec.center().x() - first.center().x()) <= 1);
    QVERIFY(QRect(0, 0, 1920, 1080).contains(sec));

    // Each button's picture is on the screen where the button is: not one flat colour.
    QList<QWidget *> buttons = {view->firstBar->ui->toolButtonStart, view->firstBar->ui->toolButtonNewBoard,
                                view->firstBar->ui->toolButtonPenSettings};
    const Ui::SecBar *s = view->secBar->ui;
    buttons << s->toolButtonPen << s->toolButtonShape << s->toolButtonMultiPen << s->toolButtonBoardList
            << s->toolButtonStyle << s->toolButtonRecord;
    QList<QRect> rects;
    for (QWidget *b : buttons) {
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        QVERIFY2(first.contains(r) || sec.contains(r), qPrintable(b->objectName()));
        for (const QRect &other : rects)
            QVERIFY2(!other.intersects(r), qPrintable(b->objectName()));
        rects << r;
        const QImage part = shot.copy(r.adjusted(4, 4, -4, -4));
        QSet<QRgb> colours;
        for (int y = 0; y < part.height(); y += 2)
            for (int x = 0; x < part.width(); x += 2)
                colours.insert(part.pixel(x, y));
        QVERIFY2(colours.size() > 3, qPrintable(b->objectName()));
    }
    // The second bar's buttons are in one row, left to right in their order.
    for (int i = 4; i < rects.size(); ++i) {
        QCOMPARE(rects.at(i).top(), rects.at(3).top());
        QVERIFY(rects.at(i).left() > rects.at(i - 1).right());
    }
    // The start button is drawn in its blue.
    const QColor startCentre = shot.pixelColor(rects.at(0).center() + QPoint(0, -30));
    QVERIFY2(qAbs(startCentre.blue() - 0xFF) < 30 && startCentre.red() < 120, qPrintable(startCentre.name()));
}

// The teacher draws, erases, changes colour, width and background, adds a page and goes back.
void TestBoardSession::userSession()
{
    BoardView *view = m_main->boardView;
    BoardScene *page = view->boardScene();
    QVERIFY(page);

    // Draw a line across the page.
    QList<QPoint> line;
    for (int x = 300; x <= 900; x += 25)
        line << QPoint(x, 300);
    drawWithMouse(view, line);
    QCOMPARE(countType(page, PathItemGroupType), 1);
    const int segments = countType(page, SingleCurvePathItemType);
    QVERIFY(segments > 10);
    QVERIFY(page->isModified());

    // Switch to the eraser and wipe through the middle of the line with a finger.
    openSecondBar(view);
    QVERIFY(view->secBar->ui->toolButtonPen->isChecked());
    QTest::mouseClick(view->secBar->ui->toolButtonPen, Qt::LeftButton);
    QCOMPARE(page->tool(), int(BaseScene::EraserTool));
    QCOMPARE(view->secBar->ui->toolButtonPen->text(), QStringLiteral("Erase"));
    eraseWithFinger(view, {QPoint(600, 200), QPoint(600, 250), QPoint(600, 300), QPoint(600, 350), QPoint(600, 400)});
    const int left = countType(page, SingleCurvePathItemType);
    QVERIFY2(left < segments && left > 0, qPrintable(QStringLiteral("%1 of %2").arg(left).arg(segments)));
    // The segments under the eraser are gone; the ends of the line stay.
    QCOMPARE(countType(page, SingleCurvePathItemType, QRectF(590, 290, 20, 20)), 0);
    QVERIFY(countType(page, SingleCurvePathItemType, QRectF(300, 290, 100, 20)) > 0);

    // Colour and width from the pen settings bar: the tool is the pen again.
    QTest::mouseClick(view->firstBar->ui->toolButtonPenSettings, Qt::LeftButton);
    QVERIFY(view->penSettingsBar->isVisible());
    QTest::mouseClick(view->penSettingsBar->ui->toolButtonColorYellow, Qt::LeftButton);
    QTest::mouseClick(view->penSettingsBar->ui->toolButtonWidth3, Qt::LeftButton);
    QCOMPARE(page->tool(), int(BaseScene::PenTool));
    QCOMPARE(page->toolPen().color(), QColor(Qt::yellow));
    QCOMPARE(page->toolPen().width(), 3);
    QList<QPoint> second;
    for (int y = 500; y <= 800; y += 25)
        second << QPoint(1200, y);
    drawWithMouse(view, second);
    // The press closed the pen settings bar.
    QVERIFY(!view->penSettingsBar->isVisible());
    QCOMPARE(countType(page, PathItemGroupType), 2);
    bool yellowStroke = false;
    for (QGraphicsItem *item : page->items())
        if (item->type() == PathItemGroupType) {
            const QPen pen = static_cast<PathItemGroup *>(item)->pen();
            yellowStroke = yellowStroke || (pen.color() == QColor(Qt::yellow) && pen.widthF() == 3.0);
        }
    QVERIFY(yellowStroke);

    // Two fingers move the page: the minimap shows the visible part moving, then hides.
    MapView *map = view->mapView;
    QCOMPARE(map->rectItem()->rect(), QRectF(0, 0, 128, 72));
    bool shown = false;
    QRectF during;
    panWithTwoFingers(view, 12, QPoint(-30, -15), [&] {
        shown = map->isVisible() && map->zoomWidget()->isVisible() && map->pixmapItem();
        during = map->rectItem()->rect();
    });
    QVERIFY(shown);
    QVERIFY2(during.left() > 0 && during.top() > 0,
             qPrintable(QStringLiteral("%1,%2").arg(during.left()).arg(during.top())));
    QCOMPARE(during.size(), QSizeF(128, 72));
    QCOMPARE(map->zoomLabel()->text(), QStringLiteral("100%"));
    QVERIFY(!map->isVisible());
    QVERIFY(!map->zoomWidget()->isVisible());
    QCOMPARE(countType(page, PathItemGroupType), 2);

    // Grid background through the style bar.
    openSecondBar(view);
    QTest::mouseClick(view->secBar->ui->toolButtonStyle, Qt::LeftButton);
    QVERIFY(view->styleBar->isVisible());
    QTest::mouseClick(view->styleBar->ui->toolButtonStyleGrid, Qt::LeftButton);
    QCOMPARE(int(page->backgroundStyle()), int(BaseScene::Grid));

    // A new page: empty, same background, the yellow pen.
    QTest::mouseClick(view->firstBar->ui->toolButtonNewBoard, Qt::LeftButton);
    QCOMPARE(view->scenes.size(), 2);
    BoardScene *fresh = view->boardScene();
    QVERIFY(fresh != page);
    QCOMPARE(countType(fresh, PathItemGroupType), 0);
    QCOMPARE(int(fresh->backgroundStyle()), int(BaseScene::Grid));
    QCOMPARE(fresh->toolPen().color(), QColor(Qt::yellow));
    QVERIFY(!view->styleBar->isVisible());
    drawWithMouse(view, {QPoint(100, 100), QPoint(150, 120), QPoint(200, 140), QPoint(250, 160)});
    QCOMPARE(countType(fresh, PathItemGroupType), 1);

    // Back to the first page: it holds what was done on it.
    view->onSceneSelected(page);
    QCOMPARE(view->boardScene(), page);
    QCOMPARE(view->scene(), page);
    QCOMPARE(countType(page, PathItemGroupType), 2);
    QCOMPARE(countType(page, SingleCurvePathItemType, QRectF(590, 290, 20, 20)), 0);
    QCOMPARE(int(page->backgroundStyle()), int(BaseScene::Grid));
    QCOMPARE(page->tool(), int(BaseScene::PenTool));
    QCOMPARE(countType(fresh, PathItemGroupType), 1);
}

// The start button used with a real mouse, through the X server: a click opens the
// second bar, a double click goes to the desk.
void TestBoardSession::startButtonThroughXServer()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs the X display of the test script");
    BoardView *view = m_main->boardView;
    QWidget *start = view->firstBar->ui->toolButtonStart;
    QTRY_VERIFY_WITH_TIMEOUT(start->isVisible(), kWorkTimeoutMs);
    view->firstBar->raise();
    const QPoint centre = start->mapToGlobal(start->rect().center());
    QVERIFY(runXdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())}));

    QVERIFY(runXdotool({"click", "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(view->secBar->isVisible(), kWorkTimeoutMs);
    QVERIFY(m_main->isVisible());

    // Clear of the last click for the X server's pairing (a separation a busy machine only widens).
    QTest::qWait(qApp->doubleClickInterval() + 100);
    // Both clicks at once: no gap a busy machine could stretch past the button's window.
    QVERIFY(runXdotool({"click", "--repeat", "2", "--delay", "0", "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->isVisible(), kWorkTimeoutMs);
    QVERIFY(!view->firstBar->isVisible());
}

int main(int argc, char **argv)
{
    SingleInstanceApplication app(argc, argv);
    TestBoardSession test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_boardsession.moc"
