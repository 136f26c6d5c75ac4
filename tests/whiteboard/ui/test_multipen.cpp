#include "AppResources.h"
#include "BoardItemType.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "BoardViewTestSupport.h"
#include "MultiPenToolBar.h"
#include "MultiPenView.h"
#include "MultiPenWidget.h"
#include "PathItemGroup.h"
#include "PenSettingsBar.h"
#include "SaveBoardContentThread.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "Screenshots.h"
#include "SharedMutexes.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"
#include "TestSupport.h"
#include "TouchButton.h"

#include "ui_MultiPenToolBar.h"
#include "ui_MultiPenWidget.h"
#include "ui_PenSettingsBar.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using namespace boardviewtest;

// The ten-point page: a pen per finger, tool buttons that wait for the touch to end, the
// bars' places, and the page saved when it closes.
class TestMultiPen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void opensForTenPointTouch();
    void fiveFingersFiveStrokes();
    void toolButtonsWaitForTheTouch_data();
    void toolButtonsWaitForTheTouch();
    void penSettingsBarPlace();
    void closeSavesTheDrawnPage();
    void pageOfTheBoardKeepsItsIdUntilSaved();

private:
    QPoint inView(QWidget *w) const { return w->mapTo(m_widget, QPoint(w->width() / 2, w->height() / 2)); }
    MultiPenView *view() const { return m_widget->ui->view10Point; }
    MultiPenToolBar *bar() const { return view()->toolBar(); }
    static QList<QPen> tailPens(QGraphicsScene *scene);
    void drawWithFinger(BoardScene *page);
    BoardScene *newPage(int id);

    TestAppDir *m_app = nullptr;
    QTouchDevice *m_touch = nullptr;
    MultiPenWidget *m_widget = nullptr;
    QPointer<BoardScene> m_page;
    qint64 m_clock = 1000;
};

void TestMultiPen::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_touch = QTest::createTouchDevice();
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
}

void TestMultiPen::init()
{
    m_widget = new MultiPenWidget;
    m_widget->setWindowFlags(Qt::FramelessWindowHint);
    m_widget->move(0, 0);
    m_page = newPage(1);
    m_widget->setMultiPenScenes(m_page);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
}

void TestMultiPen::cleanup()
{
    QVERIFY(BoardScene::waitForSaves(20000));
    delete m_widget;
    delete m_page;
    m_widget = nullptr;
    m_page = nullptr;
    flushDeletes();
}

void TestMultiPen::cleanupTestCase()
{
    delete m_app;
}

BoardScene *TestMultiPen::newPage(int id)
{
    auto *page = new BoardScene;
    page->setId(id);
    page->setSceneRect(0, 0, 5760, 3240);
    page->setMultiPenMode(BoardScene::TenPointTouch);
    page->setClock([this] { return m_clock; });
    return page;
}

void TestMultiPen::drawWithFinger(BoardScene *page)
{
    QWidget *vp = view()->viewport();
    QTest::QTouchEventSequence seq = QTest::touchEvent(m_widget, m_touch, false);
    seq.press(0, QPoint(300, 300), vp).commit();
    for (int i = 1; i <= 8; ++i) {
        m_clock += 30;
        seq.move(0, QPoint(300 + 30 * i, 300 + 10 * i), vp).commit();
    }
    seq.release(0, QPoint(540, 380), vp).commit();
    QVERIFY(page->isModified());
}

QList<QPen> TestMultiPen::tailPens(QGraphicsScene *scene)
{
    QList<QPen> pens;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder))
        if (item->type() == SharpLineItemType)
            pens << static_cast<SharpLineItem *>(item)->pen();
    return pens;
}

void TestMultiPen::opensForTenPointTouch()
{
    QCOMPARE(m_widget->size(), QSize(1920, 1080));
    QCOMPARE(m_widget->ui->stackedWidget->currentWidget(), m_widget->ui->Touch10PaintPage);
    QCOMPARE(view()->multiPenScene(), m_page);
    QCOMPARE(m_page->multiPenView(), view());
    QCOMPARE(m_page->activeView(), view());
    QCOMPARE(m_page->tool(), int(BaseScene::PenTool));
    QCOMPARE(m_page->inputMode(), int(BoardScene::MultiTouchInput));
    QCOMPARE(m_page->toolPen(), QPen(QBrush(Qt::white), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QVERIFY(bar()->ui->toolButtonPen->isChecked());
    QVERIFY(!bar()->ui->toolButtonEraser->isChecked());
    // The bar at the bottom centre of the view, the close button 10 px from the corner.
    QCOMPARE(bar()->geometry(), QRect(960 - 132, 1079 - 74, 264, 74));
    QCOMPARE(m_widget->closeButton()->geometry(), QRect(1919 - 60, 1079 - 60, 50, 50));
    QVERIFY(m_widget->closeButton()->isVisible());
    QVERIFY(view()->penSettingsBar()->isHidden());
}

void TestMultiPen::fiveFingersFiveStrokes()
{
    // Five fingers land one after another, a pen chosen before each, and then all five draw
    // at once: five strokes, each begun with the pen of its finger.
    PenSettingsBar *settings = view()->penSettingsBar();
    QTest::mouseClick(bar()->ui->toolButtonPenSettings, Qt::LeftButton);
    QVERIFY(settings->isVisible());
    QCOMPARE(settings->colorScheme(), int(PenSettingsBar::MultiPenScheme));
    QVERIFY(settings->ui->toolButtonColorMore->isHidden());
    QVERIFY(settings->ui->toolButtonWidthMore->isHidden());
    QToolButton *choices[5] = {nullptr, settings->ui->toolButtonColorYellow, settings->ui->toolButtonColorWhite,
                               settings->ui->toolButtonColorBlue, settings->ui->toolButtonWidth4};
    QWidget *vp = view()->viewport();
    QTest::QTouchEventSequence seq = QTest::touchEvent(m_widget, m_touch, false);
    QList<QPen> expected;
    for (int f = 0; f < 5; ++f) {
        if (choices[f])
            QTest::mouseClick(choices[f], Qt::LeftButton);
        expected << m_page->toolPen();
        m_clock += 30;
        for (int other = 0; other < f; ++other)
            seq.stationary(other);
        seq.press(f, QPoint(200 + 250 * f, 200), vp).commit();
        QVERIFY(m_page->sceneIsActive());
    }
    for (int step = 1; step <= 12; ++step) {
        m_clock += 30;
        for (int f = 0; f < 5; ++f)
            seq.move(f, QPoint(200 + 250 * f + 10 * step, 200 + 25 * step), vp);
        seq.commit();
    }
    for (int f = 0; f < 5; ++f)
        seq.release(f, QPoint(200 + 250 * f + 120, 500), vp);
    seq.commit();
    QVERIFY(!m_page->sceneIsActive());

    QCOMPARE(tailPens(m_page), expected);
    QSet<QRgb> colours;
    for (const QPen &p : expected)
        colours.insert(p.color().rgb());
    QCOMPARE(colours.size(), 4);
    QCOMPARE(expected.last().width(), 4);
    // Each finished stroke, left to right as the fingers lay, carries its finger's pen in the
    // group and in every segment of it, not the pen chosen last.
    QList<PathItemGroup *> strokes;
    for (QGraphicsItem *item : m_page->items()) {
        if (item->type() == PathItemGroupType)
            strokes << static_cast<PathItemGroup *>(item);
    }
    QCOMPARE(strokes.size(), 5);
    std::sort(strokes.begin(), strokes.end(), [](PathItemGroup *a, PathItemGroup *b) {
        return a->sceneBoundingRect().left() < b->sceneBoundingRect().left();
    });
    for (int f = 0; f < 5; ++f) {
        QCOMPARE(strokes[f]->pen(), expected[f]);
        const QList<QGraphicsItem *> parts = strokes[f]->childItems();
        QVERIFY(parts.size() >= 8);
        for (QGraphicsItem *part : parts) {
            QVERIFY(part->type() == SingleCurvePathItemType || part->type() == SharpLineItemType);
            QCOMPARE(static_cast<BasicDrawingItem *>(part)->pen(), expected[f]);
        }
    }
    QVERIFY(keepScreenshot(m_widget, QStringLiteral("multipen")));
}

void TestMultiPen::toolButtonsWaitForTheTouch_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("input"); // "finger" or "mouse"
    QTest::addColumn<int>("tool");
    QTest::newRow("eraser by finger") << "eraser"
                                      << "finger" << int(BaseScene::EraserTool);
    QTest::newRow("hand by finger") << "hand"
                                    << "finger" << int(BaseScene::HandTool);
    QTest::newRow("eraser by mouse") << "eraser"
                                     << "mouse" << int(BaseScene::EraserTool);
}

void TestMultiPen::toolButtonsWaitForTheTouch()
{
    QFETCH(QString, button);
    QFETCH(QString, input);
    QFETCH(int, tool);
    TouchButton *b = button == QLatin1String("eraser") ? bar()->ui->toolButtonEraser : bar()->ui->toolButtonHand;
    auto tap = [&](QTest::QTouchEventSequence &seq, bool fingerDown) {
        if (input == QLatin1String("mouse")) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
        if (fingerDown)
            seq.stationary(0);
        seq.press(7, inView(b), m_widget).commit();
        if (fingerDown)
            seq.stationary(0);
        seq.release(7, inView(b), m_widget).commit();
    };

    QWidget *vp = view()->viewport();
    QTest::QTouchEventSequence seq = QTest::touchEvent(m_widget, m_touch, false);
    seq.press(0, QPoint(300, 300), vp).commit();
    m_clock += 30;
    seq.move(0, QPoint(340, 320), vp).commit();
    QVERIFY(m_page->sceneIsActive());
    // While a finger draws: neither the tool nor the buttons change.
    tap(seq, true);
    QCOMPARE(m_page->tool(), int(BaseScene::PenTool));
    QVERIFY(!b->isChecked());
    QVERIFY(bar()->ui->toolButtonPen->isChecked());
    m_clock += 30;
    seq.move(0, QPoint(400, 340), vp).commit();
    seq.release(0, QPoint(420, 350), vp).commit();
    QVERIFY(!m_page->sceneIsActive());
    // After it: the same tap acts.
    QTest::QTouchEventSequence again = QTest::touchEvent(m_widget, m_touch, false);
    tap(again, false);
    QCOMPARE(m_page->tool(), tool);
    QVERIFY(b->isChecked());
    QVERIFY(!bar()->ui->toolButtonPen->isChecked());
    // And back to the pen.
    QTest::mouseClick(bar()->ui->toolButtonPen, Qt::LeftButton);
    QCOMPARE(m_page->tool(), int(BaseScene::PenTool));
    QVERIFY(bar()->ui->toolButtonPen->isChecked());
}

void TestMultiPen::penSettingsBarPlace()
{
    PenSettingsBar *settings = view()->penSettingsBar();
    const QPoint topRight = view()->mapToGlobal(bar()->geometry().topRight());
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(bar()->ui->toolButtonPenSettings, Qt::LeftButton);
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->pos(), QPoint(topRight.x() - 100, topRight.y() - settings->height()));
    }
    QTest::mouseClick(settings->ui->toolButtonColorWhite, Qt::LeftButton); // green in this scheme
    QCOMPARE(m_page->toolPen().color(), QColor(Qt::green));
    // The view's own pen stays: a page given later starts white again.
    QCOMPARE(view()->pen().color(), QColor(Qt::white));
    QTest::mousePress(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
    QVERIFY(settings->isHidden());
    QTest::mouseClick(bar()->ui->toolButtonPenSettings, Qt::LeftButton);
    QTest::touchEvent(m_widget, m_touch).press(0, QPoint(600, 600), view()->viewport());
    QTest::touchEvent(m_widget, m_touch).release(0, QPoint(600, 600), view()->viewport());
    QVERIFY(settings->isHidden());
}

void TestMultiPen::closeSavesTheDrawnPage()
{
    QSignalSpy closed(m_widget, &MultiPenWidget::closeButtonClicked);
    // Undrawn: closing writes nothing, and the page goes.
    const QString undrawn = m_page->imageFilePath();
    QTest::mouseClick(m_widget->closeButton(), Qt::LeftButton);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(view()->multiPenScene(), static_cast<BoardScene *>(nullptr));
    QVERIFY(BoardScene::waitForSaves(20000));
    QVERIFY(waitUntil([this] { return flushDeletes(), m_page.isNull(); }, 5000));
    QVERIFY(!QFileInfo::exists(undrawn));

    // Drawn: saved, and let go once its save has ended.
    m_page = newPage(2);
    m_widget->setMultiPenScenes(m_page);
    drawWithFinger(m_page);
    const QString image = m_page->imageFilePath();
    const QString state = m_page->stateFilePath();
    // A finger tap on the close button closes once.
    QTest::QTouchEventSequence tap = QTest::touchEvent(m_widget, m_touch, false);
    tap.press(3, inView(m_widget->closeButton()), m_widget).commit();
    tap.release(3, inView(m_widget->closeButton()), m_widget).commit();
    m_widget->hide();
    QCOMPARE(closed.size(), 2);
    QVERIFY(BoardScene::waitForSaves(20000));
    QVERIFY(waitUntil([this] { return flushDeletes(), m_page.isNull(); }, 5000));
    QVERIFY(QFileInfo::exists(image));
    QVERIFY(QFileInfo::exists(state));

    // A page still held when another is given (the board shown by another road) is saved too.
    m_page = newPage(3);
    m_widget->setMultiPenScenes(m_page);
    m_widget->show();
    drawWithFinger(m_page);
    QPointer<BoardScene> held = m_page.data();
    const QString heldImage = m_page->imageFilePath();
    m_page = newPage(4);
    m_widget->setMultiPenScenes(m_page);
    QVERIFY(BoardScene::waitForSaves(20000));
    QVERIFY(waitUntil([&held] { return flushDeletes(), held.isNull(); }, 5000));
    QVERIFY(QFileInfo::exists(heldImage));
}

// The board's multi-pen page is no page of its list, yet no board page takes its id: not while
// it is drawn on, and not while its save waits for the cloud transfer lock (an updater download
// holds it, say). It goes once saved; both pages keep their own files.
void TestMultiPen::pageOfTheBoardKeepsItsIdUntilSaved()
{
    auto *board = new BoardView;
    connect(board, &BoardView::switchToMultiPen, m_widget, &MultiPenWidget::setMultiPenScenes);
    board->on10PointTouch();
    QPointer<BoardScene> multi = view()->multiPenScene();
    QVERIFY(multi && multi != m_page);
    QVERIFY(!board->scenes.contains(multi.data()));
    multi->setClock([this] { return m_clock; });
    drawWithFinger(multi);
    const QString name = multi->fileNameNoSuffix();
    const QDir day = BaseScene::getContentDirByDate(multi->createTime().date());
    board->onNewBoard();
    QVERIFY(board->boardScene()->fileNameNoSuffix() != name);

    cloudTransferMutex.lock();
    m_widget->onCloseButton();
    QTest::qWait(200);
    flushDeletes();
    QVERIFY(!multi.isNull()); // its save waits
    board->onNewBoard();
    BoardScene *page = board->boardScene();
    QVERIFY2(page->fileNameNoSuffix() != name, qPrintable(name));
    page->setModified(true);
    const QString pageName = page->fileNameNoSuffix();
    board->saveCurrentBoardScene(false);
    cloudTransferMutex.unlock();

    QVERIFY(BoardScene::waitForSaves(20000));
    QVERIFY(waitUntil([&multi] { return flushDeletes(), multi.isNull(); }, 5000));
    SceneState drawn;
    QVERIFY(readSceneStateFile(day.filePath(name + ".xml"), &drawn));
    QCOMPARE(drawn.pathItemGroups.size(), 1);
    SceneState empty;
    QVERIFY(readSceneStateFile(day.filePath(pageName + ".xml"), &empty));
    QCOMPARE(empty.pathItemGroups.size(), 0);
    QVERIFY(board->contentWriter()->waitForIdle(5000));
    delete board;
}

QTEST_MAIN(TestMultiPen)
#include "test_multipen.moc"
