#include "AppResources.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "BoardViewTestSupport.h"
#include "CompositingManager.h"
#include "CurrentPopup.h"
#include "DlbClickButton.h"
#include "FirstBar.h"
#include "MapView.h"
#include "MenuWidget.h"
#include "PenIcons.h"
#include "PenSettingsBar.h"
#include "PenWidthBar.h"
#include "ScreenGeometry.h"
#include "SecBar.h"
#include "StyleBar.h"
#include "TestSupport.h"

#include "ui_FirstBar.h"
#include "ui_PenSettingsBar.h"
#include "ui_PenWidthBar.h"
#include "ui_SecBar.h"
#include "ui_StyleBar.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace boardviewtest;

class TestBoardView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void barsAndPlacement();
    void pressAndHideCloseBars();
    void mainMenu();
    void popupReplacement();
    void recordButtonWidth();
    void penAndEraser();
    void penSettingsReachPage();
    void schemeColours_data();
    void schemeColours();
    void penWidthBar();
    void moreColour_data();
    void moreColour();
    void styleBar_data();
    void styleBar();
    void secondBarGroup();
    void fingerTapActsOnce();
    void minimapGeometry();
    void minimapSteps_data();
    void minimapSteps();
    void minimapGesture();
    void newPageIdsAndStyle();
    void languageSwitch();

private:
    BoardView *makeView();

    TestAppDir *m_dir = nullptr;
    QTouchDevice *m_touch = nullptr;
    BoardView *m_view = nullptr;
};

void TestBoardView::initTestCase()
{
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_touch = QTest::createTouchDevice();
}

void TestBoardView::init()
{
    m_dir = new TestAppDir;
    // Pages are saved (and their entries posted) as they come and go.
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
}

void TestBoardView::cleanup()
{
    delete m_view;
    m_view = nullptr;
    closeCurrentPopup();
    flushDeletes();
    delete m_dir;
    m_dir = nullptr;
}

BoardView *TestBoardView::makeView()
{
    m_view = new BoardView(nullptr);
    m_view->setWindowFlags(Qt::FramelessWindowHint);
    m_view->setGeometry(0, 0, 1920, 1080);
    m_view->show();
    if (!QTest::qWaitForWindowExposed(m_view))
        qWarning("board view not exposed");
    return m_view;
}

// The bars stand where the placement rules put them, and the start button toggles the second bar.
void TestBoardView::barsAndPlacement()
{
    BoardView *view = makeView();
    FirstBar *first = view->firstBar;
    QVERIFY(first->isVisible());
    QVERIFY(!view->secBar->isVisible());
    QVERIFY(!view->styleBar->isVisible());
    QVERIFY(!view->penSettingsBar->isVisible());
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    QCOMPARE(first->pos(), origin + QPoint(960 - first->width() / 2, 1079 - first->height() - 20));
    QCOMPARE(first->windowFlags() & (Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
             Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    view->onStartLClicked();
    SecBar *sec = view->secBar;
    QVERIFY(sec->isVisible());
    QVERIFY(sec->ui->toolButtonPen->isChecked());
    QCOMPARE(sec->pos(), origin + QPoint(960 - sec->width() / 2, first->y() - origin.y() - sec->height()));
    QCOMPARE(sec->y() + sec->height(), first->y());

    view->onStyle();
    QVERIFY(view->styleBar->isVisible());
    QVERIFY(sec->isVisible());
    QCOMPARE(view->styleBar->pos(),
             QPoint(origin.x() + 960 - view->styleBar->width() / 2, sec->y() - view->styleBar->height() - 20));

    // A second left click closes every bar but the first; a third opens the second bar with the pen on.
    view->onStartLClicked();
    QVERIFY(!sec->isVisible());
    QVERIFY(!view->styleBar->isVisible());
    QVERIFY(first->isVisible());
    sec->ui->toolButtonStyle->setChecked(true);
    view->onStartLClicked();
    QVERIFY(sec->isVisible());
    QVERIFY(sec->ui->toolButtonPen->isChecked());

    // The pen settings button toggles its bar, which stands on the button and closes the second bar.
    view->onPenSettings();
    PenSettingsBar *pens = view->penSettingsBar;
    QVERIFY(pens->isVisible());
    QVERIFY(!sec->isVisible());
    const QPoint q = first->mapToParent(first->ui->toolButtonPenSettings->pos());
    QCOMPARE(pens->pos(), QPoint(q.x() + 4, q.y() - pens->height()));
    QCOMPARE(pens->pen(), view->pen);
    view->onPenSettings();
    QVERIFY(!pens->isVisible());
}

// A press on the board closes the bars and the pop-up but not the first bar; hiding the view
// closes everything.
void TestBoardView::pressAndHideCloseBars()
{
    BoardView *view = makeView();
    view->onStartLClicked();
    view->onStyle();
    auto *popup = new QWidget;
    popup->show();
    setCurrentPopup(popup);
    QPointer<QWidget> guard(popup);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    flushDeletes();
    QVERIFY(guard.isNull());
    QVERIFY(!view->secBar->isVisible());
    QVERIFY(!view->styleBar->isVisible());
    QVERIFY(view->firstBar->isVisible());

    // A finger on the board does the same.
    view->onStartLClicked();
    view->onStyle();
    auto *touched = new QWidget;
    touched->show();
    setCurrentPopup(touched);
    guard = touched;
    QWidget *vp = view->viewport();
    finger(m_touch, vp, Qt::TouchPointPressed, QPoint(500, 400));
    finger(m_touch, vp, Qt::TouchPointReleased, QPoint(500, 400));
    flushDeletes();
    QVERIFY(guard.isNull());
    QVERIFY(!view->secBar->isVisible());
    QVERIFY(!view->styleBar->isVisible());
    QVERIFY(view->firstBar->isVisible());

    view->onPenSettings();
    auto *popup2 = new QWidget;
    popup2->show();
    setCurrentPopup(popup2);
    guard = popup2;
    view->hide();
    flushDeletes();
    QVERIFY(guard.isNull());
    QVERIFY(!view->firstBar->isVisible());
    QVERIFY(!view->penSettingsBar->isVisible());
    view->show();
    QVERIFY(view->firstBar->isVisible());
    QVERIFY(!view->penSettingsBar->isVisible());
}

// The right click opens a new main menu above the start button each time.
void TestBoardView::mainMenu()
{
    BoardView *view = makeView();
    emit view->firstBar->ui->toolButtonStart->rButtonClicked();
    MenuWidget *menu = view->findChild<MenuWidget *>();
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->size(), QSize(291, 234));
    const QPoint p = view->firstBar->mapToParent(view->firstBar->ui->toolButtonStart->pos());
    QCOMPARE(menu->pos(), QPoint(p.x() - 90, p.y() - 234));
    QStringList texts;
    for (QToolButton *b : menu->findChildren<QToolButton *>())
        texts << b->text().trimmed();
    QCOMPARE(texts, QStringList({QStringLiteral("Open board"), QStringLiteral("Settings"), QStringLiteral("About")}));
    menu->close();
    flushDeletes();
    QVERIFY(!view->findChild<MenuWidget *>());
}

// Opening one pop-up after another leaves one; the width bar is a pop-up too.
void TestBoardView::popupReplacement()
{
    auto *a = new QWidget;
    auto *b = new QWidget;
    QPointer<QWidget> ga(a), gb(b);
    a->show();
    setCurrentPopup(a);
    QCOMPARE(currentPopup(), a);
    b->show();
    setCurrentPopup(b);
    flushDeletes();
    QVERIFY(ga.isNull());
    QCOMPARE(currentPopup(), b);
    QVERIFY(b->isVisible());
    closeCurrentPopup();
    flushDeletes();
    QVERIFY(gb.isNull());
    QVERIFY(!currentPopup());

    PenSettingsBar bar;
    bar.onButtonMoreWidth();
    QPointer<QWidget> firstWidthBar = currentPopup();
    QVERIFY(qobject_cast<PenWidthBar *>(firstWidthBar));
    bar.onButtonMoreWidth();
    flushDeletes();
    QVERIFY(firstWidthBar.isNull());
    QCOMPARE(existingTopLevels<PenWidthBar>(), 1);
    // Centred on the available screen.
    QWidget *widthBar = currentPopup();
    const QRect area = ScreenGeometry::primaryScreenAvailableGeometry();
    QCOMPARE(widthBar->pos(),
             QPoint(area.center().x() - widthBar->width() / 2, area.center().y() - widthBar->height() / 2));
}

// Hiding the record button narrows the second bar once, showing it widens it once.
void TestBoardView::recordButtonWidth()
{
    BoardView *view = makeView();
    view->onStartLClicked();
    const int full = view->secBar->width();
    QCOMPARE(full, 721);
    view->secBarRecordBtnHide();
    QVERIFY(!view->secBar->isVisible());
    QVERIFY(view->secBar->ui->toolButtonRecord->isHidden());
    QCOMPARE(view->secBar->width(), full - 102);
    view->secBarRecordBtnHide();
    QCOMPARE(view->secBar->width(), full - 102);
    // The narrower bar is still centred above the first bar.
    view->onStartLClicked();
    QCOMPARE(view->secBar->x() + view->secBar->width() / 2, view->mapToGlobal(QPoint(960, 0)).x());
    view->secBarRecordBtnShow();
    view->secBarRecordBtnShow();
    QVERIFY(!view->secBar->ui->toolButtonRecord->isHidden());
    QCOMPARE(view->secBar->width(), full);
}

// The pen button alternates pen and eraser while it stays on; other tools return to the pen.
void TestBoardView::penAndEraser()
{
    BoardView *view = makeView();
    view->onStartLClicked();
    BoardScene *page = view->boardScene();
    QVERIFY(page);
    QToolButton *penButton = view->secBar->ui->toolButtonPen;
    QCOMPARE(page->tool(), 0);
    QStringList texts;
    QList<int> tools;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(penButton, Qt::LeftButton);
        texts << penButton->text();
        tools << page->tool();
    }
    QCOMPARE(texts, QStringList({QStringLiteral("Erase"), QStringLiteral("Pen"), QStringLiteral("Erase")}));
    QCOMPARE(tools, QList<int>({2, 0, 2}));
    // After the picture tool, one press gives the pen.
    page->setTool(BaseScene::PictureTool);
    QTest::mouseClick(penButton, Qt::LeftButton);
    QCOMPARE(page->tool(), 0);
    QCOMPARE(penButton->text(), QStringLiteral("Pen"));
}

// A colour or width from the bar reaches the view pen, the page and the pen settings icon.
void TestBoardView::penSettingsReachPage()
{
    BoardView *view = makeView();
    QCOMPARE(view->pen.color(), QColor(Qt::white));
    QCOMPARE(view->pen.width(), 2);
    QCOMPARE(view->pen.capStyle(), Qt::RoundCap);
    view->onPenSettings();
    BoardScene *page = view->boardScene();
    page->setTool(BaseScene::EraserTool);
    QSignalSpy spy(view->penSettingsBar, &PenSettingsBar::penSettingsChanged);
    QTest::mouseClick(view->penSettingsBar->ui->toolButtonColorGreen, Qt::LeftButton);
    QTest::mouseClick(view->penSettingsBar->ui->toolButtonWidth4, Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    const QPen first = spy.at(0).at(0).value<QPen>();
    QCOMPARE(first.color(), QColor(Qt::green));
    QCOMPARE(first.width(), 2);
    const QPen second = spy.at(1).at(0).value<QPen>();
    QCOMPARE(second.color(), QColor(Qt::green));
    QCOMPARE(second.width(), 4);
    QCOMPARE(second.capStyle(), Qt::RoundCap);
    QCOMPARE(view->pen, second);
    QCOMPARE(page->toolPen(), second);
    QCOMPARE(page->tool(), 0);
    QVERIFY(view->penSettingsBar->isVisible());
    const QImage shown = view->firstBar->ui->toolButtonPenSettings->icon().pixmap(64, 64).toImage();
    QCOMPARE(shown, PenIcons::penIcon(second).pixmap(64, 64).toImage());
}

void TestBoardView::schemeColours_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QStringList>("colours"); // yellow, white, green, blue buttons
    QTest::newRow("board") << 0 << QStringList({"#ffff00", "#ffffff", "#00ff00", "#87ceea"});
    QTest::newRow("annotation") << 1 << QStringList({"#ffffff", "#00ff00", "#ff0000", "#000000"});
    QTest::newRow("multi-pen") << 2 << QStringList({"#87ceea", "#00ff00", "#ffffff", "#ffff00"});
    QTest::newRow("unknown keeps the colour") << 7 << QStringList({"#123456", "#123456", "#123456", "#123456"});
}

void TestBoardView::schemeColours()
{
    QFETCH(int, scheme);
    QFETCH(QStringList, colours);
    PenSettingsBar bar;
    bar.setColorScheme(scheme);
    QToolButton *buttons[4] = {bar.ui->toolButtonColorYellow, bar.ui->toolButtonColorWhite,
                               bar.ui->toolButtonColorGreen, bar.ui->toolButtonColorBlue};
    for (int i = 0; i < 4; ++i) {
        bar.setPen(QPen(QColor(QStringLiteral("#123456")), 7));
        QSignalSpy spy(&bar, &PenSettingsBar::penSettingsChanged);
        QTest::mouseClick(buttons[i], Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        const QPen pen = spy.at(0).at(0).value<QPen>();
        QCOMPARE(pen.color().name(), colours.at(i));
        QCOMPARE(pen.width(), 7);
        if (scheme <= 2) {
            QCOMPARE(buttons[i]->icon().pixmap(50, 50).toImage(),
                     PenIcons::penColorIcon(QPen(QColor(colours.at(i)))).pixmap(50, 50).toImage());
        }
    }
    // The widths 1 to 4 keep the colour.
    QToolButton *widths[4] = {bar.ui->toolButtonWidth1, bar.ui->toolButtonWidth2, bar.ui->toolButtonWidth3,
                              bar.ui->toolButtonWidth4};
    for (int i = 0; i < 4; ++i) {
        QSignalSpy spy(&bar, &PenSettingsBar::penSettingsChanged);
        QTest::mouseClick(widths[i], Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QPen>().width(), i + 1);
        QCOMPARE(spy.at(0).at(0).value<QPen>().color().name(), colours.at(3));
    }
    bar.setMoreButtonsHidden(scheme == 2);
    QCOMPARE(bar.ui->toolButtonColorMore->isHidden(), scheme == 2);
    QCOMPARE(bar.ui->toolButtonWidthMore->isHidden(), scheme == 2);
}

// The width bar opens on the pen's width without reporting it; the slider reports every move.
void TestBoardView::penWidthBar()
{
    PenSettingsBar bar;
    bar.setPen(QPen(Qt::red, 3));
    QSignalSpy spy(&bar, &PenSettingsBar::penSettingsChanged);
    QTest::mouseClick(bar.ui->toolButtonWidthMore, Qt::LeftButton);
    auto *widthBar = qobject_cast<PenWidthBar *>(currentPopup());
    QVERIFY(widthBar);
    QVERIFY(widthBar->isVisible());
    QCOMPARE(widthBar->ui->horizontalSliderPenWidth->value(), 3);
    QCOMPARE(widthBar->ui->labelPenWidth->text(), QStringLiteral("3"));
    QCOMPARE(widthBar->ui->horizontalSliderPenWidth->minimum(), 1);
    QCOMPARE(widthBar->ui->horizontalSliderPenWidth->maximum(), 20);
    QCOMPARE(spy.count(), 0);
    widthBar->ui->horizontalSliderPenWidth->setValue(12);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QPen>().width(), 12);
    QCOMPARE(spy.at(0).at(0).value<QPen>().color(), QColor(Qt::red));
    QCOMPARE(widthBar->ui->labelPenWidth->text(), QStringLiteral("12"));
    QCOMPARE(bar.pen().width(), 12);
}

void TestBoardView::moreColour_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

// Any colour through the colour dialog; a cancelled dialog changes and reports nothing.
void TestBoardView::moreColour()
{
    QFETCH(bool, accept);
    PenSettingsBar bar;
    bar.setPen(QPen(Qt::white, 5));
    QSignalSpy spy(&bar, &PenSettingsBar::penSettingsChanged);
    QString title;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        title = dialog->windowTitle();
        dialog->setCurrentColor(QColor(QStringLiteral("#336699")));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    poll.start();
    QTest::mouseClick(bar.ui->toolButtonColorMore, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Select brush color"));
    QCOMPARE(spy.count(), accept ? 1 : 0);
    QCOMPARE(bar.pen().color().name(), accept ? QStringLiteral("#336699") : QStringLiteral("#ffffff"));
    QCOMPARE(bar.pen().width(), 5);
}

void TestBoardView::styleBar_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("checked");
    QTest::newRow("plain") << 0 << "toolButtonStylePureColor";
    QTest::newRow("grid") << 1 << "toolButtonStyleGrid";
    QTest::newRow("two lines") << 2 << "toolButtonStyle2Lines";
    QTest::newRow("grid spell: none") << 3 << "";
    QTest::newRow("four lines") << 4 << "toolButtonStyle4Lines";
    QTest::newRow("five lines") << 5 << "toolButtonStyle5Lines";
}

// The style bar shows the page's style on opening; a style button changes the page and keeps the bar.
void TestBoardView::styleBar()
{
    QFETCH(int, style);
    QFETCH(QString, checked);
    BoardView *view = makeView();
    BoardScene *page = view->boardScene();
    // Another button was on from an earlier opening.
    view->styleBar->ui->toolButtonStyle5Lines->setChecked(true);
    if (style == 5)
        view->styleBar->ui->toolButtonStylePureColor->setChecked(true);
    page->setBackgroundStyle(BaseScene::BGStyle(style));
    view->onStyle();
    QVERIFY(view->styleBar->isVisible());
    QStringList on;
    for (QAbstractButton *b : view->styleBar->group()->buttons())
        if (b->isChecked())
            on << b->objectName();
    QCOMPARE(on, checked.isEmpty() ? QStringList() : QStringList(checked));

    QTest::mouseClick(view->styleBar->ui->toolButtonStyle2Lines, Qt::LeftButton);
    QTest::mouseClick(view->styleBar->ui->toolButtonStyleGrid, Qt::LeftButton);
    QCOMPARE(int(page->backgroundStyle()), 1);
    QVERIFY(view->styleBar->ui->toolButtonStyleGrid->isChecked());
    QVERIFY(!view->styleBar->ui->toolButtonStyle2Lines->isChecked());
    QVERIFY(view->styleBar->isVisible());
}

// Five tool buttons are exclusive; the record button is a plain button that emits startRecord.
void TestBoardView::secondBarGroup()
{
    BoardView *view = makeView();
    view->onStartLClicked();
    Ui::SecBar *ui = view->secBar->ui;
    QSignalSpy record(view, &BoardView::startRecord);
    QTest::mouseClick(ui->toolButtonStyle, Qt::LeftButton);
    QVERIFY(ui->toolButtonStyle->isChecked());
    QVERIFY(!ui->toolButtonPen->isChecked());
    QVERIFY(view->styleBar->isVisible());
    QTest::mouseClick(ui->toolButtonStyle, Qt::LeftButton);
    QVERIFY(ui->toolButtonStyle->isChecked());
    QTest::mouseClick(ui->toolButtonRecord, Qt::LeftButton);
    QCOMPARE(record.count(), 1);
    QVERIFY(!ui->toolButtonRecord->isCheckable());
    QVERIFY(ui->toolButtonStyle->isChecked());
    QCOMPARE(view->secBar->windowFlags() & (Qt::ToolTip | Qt::FramelessWindowHint),
             Qt::ToolTip | Qt::FramelessWindowHint);
    // See-through only where a compositing manager blends it; on a bare X server it is cut instead.
    QCOMPARE(view->secBar->testAttribute(Qt::WA_TranslucentBackground), CompositingManager::isRunning());
}

// A finger tap on a bar button acts once, as a click does.
void TestBoardView::fingerTapActsOnce()
{
    BoardView *view = makeView();
    QVERIFY(QTest::qWaitForWindowExposed(view->firstBar, kWorkTimeoutMs));
    const int pages = view->scenes.size();
    QWidget *newBoard = view->firstBar->ui->toolButtonNewBoard;
    const QPoint c = newBoard->rect().center();
    finger(m_touch, newBoard, Qt::TouchPointPressed, c);
    finger(m_touch, newBoard, Qt::TouchPointReleased, c);
    QTRY_COMPARE_WITH_TIMEOUT(view->scenes.size(), pages + 1, kWorkTimeoutMs);
    QTest::qWait(100);
    QCOMPARE(view->scenes.size(), pages + 1);

    view->onPenSettings();
    QVERIFY(QTest::qWaitForWindowExposed(view->penSettingsBar, kWorkTimeoutMs));
    QSignalSpy spy(view->penSettingsBar, &PenSettingsBar::penSettingsChanged);
    QWidget *blue = view->penSettingsBar->ui->toolButtonColorBlue;
    finger(m_touch, blue, Qt::TouchPointPressed, blue->rect().center());
    finger(m_touch, blue, Qt::TouchPointReleased, blue->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kWorkTimeoutMs);
    QTest::qWait(100);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(view->pen.color().name(), QStringLiteral("#87ceea"));

    // The pen button alternates: a tap counted twice would land on the pen again.
    view->onStartLClicked();
    QVERIFY(QTest::qWaitForWindowExposed(view->secBar, kWorkTimeoutMs));
    QWidget *penButton = view->secBar->ui->toolButtonPen;
    QCOMPARE(view->boardScene()->tool(), 0);
    finger(m_touch, penButton, Qt::TouchPointPressed, penButton->rect().center());
    finger(m_touch, penButton, Qt::TouchPointReleased, penButton->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(view->boardScene()->tool(), 2, kWorkTimeoutMs);
    QTest::qWait(100);
    QCOMPARE(view->boardScene()->tool(), 2);
    QCOMPARE(view->secBar->ui->toolButtonPen->text(), QStringLiteral("Erase"));
}

void TestBoardView::minimapGeometry()
{
    BoardView *view = makeView();
    MapView *map = view->mapView;
    QCOMPARE(map->parentWidget(), view);
    QCOMPARE(map->geometry(), QRect(1536, 0, 384, 216));
    QVERIFY(!map->isVisible());
    QCOMPARE(map->rectItem()->rect(), QRectF(0, 0, 128, 72));
    QCOMPARE(map->sourceScene(), view->boardScene());
    QCOMPARE(map->zoomWidget()->size(), QSize(200, 100));
    QVERIFY(map->zoomWidget()->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(map->rectItem()->pen().color(), QColor(86, 174, 255));
    QCOMPARE(map->rectItem()->pen().widthF(), 2.0);
}

void TestBoardView::minimapSteps_data()
{
    QTest::addColumn<QList<QVector3D>>("steps"); // x, y, scale
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QString>("percent");
    QTest::newRow("move clamped at the left") << QList<QVector3D>{{150, -75, 1}} << QRectF(0, 5, 128, 72) << "100%";
    QTest::newRow("move back") << QList<QVector3D>{{-300, -150, 1}, {150, 75, 1}} << QRectF(10, 5, 128, 72) << "100%";
    QTest::newRow("zoom in") << QList<QVector3D>{{0, 0, 2}} << QRectF(32, 18, 64, 36) << "200%";
    // A rectangle larger than the map ends aligned to its right and bottom edges.
    QTest::newRow("zoom out past the map") << QList<QVector3D>{{0, 0, 0.25}} << QRectF(-128, -72, 512, 288) << "25%";
    QTest::newRow("clamped at the right") << QList<QVector3D>{{-9000, -9000, 1}} << QRectF(256, 144, 128, 72) << "100%";
}

void TestBoardView::minimapSteps()
{
    QFETCH(QList<QVector3D>, steps);
    QFETCH(QRectF, rect);
    QFETCH(QString, percent);
    MapView map;
    BoardScene page;
    page.setSceneRect(0, 0, 5760, 3240);
    map.setSourceScene(&page, true);
    for (const QVector3D &s : steps)
        map.updateSceneOfRectItem(s.x(), s.y(), s.z());
    QCOMPARE(map.rectItem()->rect(), rect);
    QCOMPARE(map.zoomLabel()->text(), percent);
}

// A gesture shows the minimap with a fresh snapshot; a page handed over again keeps one connection.
void TestBoardView::minimapGesture()
{
    BoardView *view = makeView();
    MapView *map = view->mapView;
    BoardScene *page = view->boardScene();
    view->setBoardScene(page, true);
    emit page->sceneMoveAndScale(true);
    QVERIFY(map->isVisible());
    QVERIFY(map->zoomWidget()->isVisible());
    QVERIFY(map->pixmapItem());
    QCOMPARE(map->pixmap().size(), QSize(384, 216));
    emit page->sceneMoveAndScaleValue(-150, -75, 1.0);
    QCOMPARE(map->rectItem()->rect(), QRectF(10, 5, 128, 72));
    emit page->sceneMoveAndScale(false);
    QVERIFY(!map->isVisible());
    QVERIFY(!map->zoomWidget()->isVisible());
    QVERIFY(!map->pixmapItem());
    // Making the page current again resets the rectangle.
    view->setBoardScene(page, true);
    QCOMPARE(map->rectItem()->rect(), QRectF(0, 0, 128, 72));
}

// New pages are numbered on from the open ones and take the background of the page being left.
void TestBoardView::newPageIdsAndStyle()
{
    BoardView *view = makeView();
    QCOMPARE(view->scenes.size(), 1);
    BoardScene *first = view->boardScene();
    QCOMPARE(first->id(), 1);
    QCOMPARE(first->sceneRect(), QRectF(0, 0, 5760, 3240));
    QCOMPARE(int(first->backgroundStyle()), 0);
    first->setId(5);
    first->setBackgroundStyle(BaseScene::FourLines);
    first->setBackgroundColor(QColor(Qt::darkGreen));
    view->onNewBoard();
    BoardScene *second = view->boardScene();
    QVERIFY(second != first);
    QCOMPARE(second->id(), 6);
    QCOMPARE(int(second->backgroundStyle()), 4);
    QCOMPARE(second->backgroundColor(), QColor(Qt::darkGreen));
    QCOMPARE(second->tool(), 0);
    QCOMPARE(second->toolPen(), view->pen);
    QCOMPARE(second->activeView(), view);
    QCOMPARE(view->scenes, QList<BoardScene *>({first, second}));
    view->onSceneSelected(first);
    QCOMPARE(view->boardScene(), first);
    QCOMPARE(view->mapView->sourceScene(), first);
}

// A language change retranslates every bar at once.
void TestBoardView::languageSwitch()
{
    BoardView *view = makeView();
    view->onStartLClicked();
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/resources/languages/bk_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    QCoreApplication::processEvents();
    Ui::FirstBar *f = view->firstBar->ui;
    QCOMPARE(f->labelStartButtonText->text(), QString::fromUtf8("主菜单"));
    QCOMPARE(f->labelNewBoardButtonText->text(), QString::fromUtf8("新建"));
    QCOMPARE(f->labelPenSettingsButtonText->text(), QString::fromUtf8("大小颜色"));
    Ui::SecBar *s = view->secBar->ui;
    const QStringList cn = {s->toolButtonPen->text(),       s->toolButtonShape->text(), s->toolButtonMultiPen->text(),
                            s->toolButtonBoardList->text(), s->toolButtonStyle->text(), s->toolButtonRecord->text()};
    QCOMPARE(cn, QString::fromUtf8("笔 图片 协作 板书 样式 录屏").split(QLatin1Char(' ')));
    QCoreApplication::removeTranslator(&chinese);

    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/resources/languages/bk_EN.qm")));
    QCoreApplication::installTranslator(&english);
    QCoreApplication::processEvents();
    const QStringList en = {s->toolButtonPen->text(),       s->toolButtonShape->text(), s->toolButtonMultiPen->text(),
                            s->toolButtonBoardList->text(), s->toolButtonStyle->text(), s->toolButtonRecord->text()};
    QCOMPARE(en, QStringList({"Pen", "Picture", "Cooperation", "Board", "Style", "Recorder"}));
    QCOMPARE(f->labelStartButtonText->text(), QStringLiteral("Main menu"));
    QCoreApplication::removeTranslator(&english);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestBoardView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_boardview.moc"
