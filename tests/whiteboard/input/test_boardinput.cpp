#include "AppResources.h"
#include "BoardScene.h"
#include "BoardTestHelpers.h"
#include "EraserItem.h"
#include "FingerEvents.h"
#include "PathItemGroup.h"
#include "PointItem.h"
#include "ResizeablePixmapItem.h"
#include "ResizeableRectItem.h"
#include "ScreenGeometry.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"
#include "TestSupport.h"

#include <QGraphicsView>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

// One finger of one input step: id, what it does, where (viewport pixels).
struct Finger
{
    int id;
    Qt::TouchPointState state;
    QPointF pos;
};
// One input step: the time that passed before it, and its fingers.
struct Step
{
    int afterMs;
    QList<Finger> fingers;
};
Q_DECLARE_METATYPE(QList<Step>)

namespace {

Step press(int after, std::initializer_list<std::pair<int, QPointF>> f)
{
    Step s{after, {}};
    for (const auto &p : f)
        s.fingers.append({p.first, Qt::TouchPointPressed, p.second});
    return s;
}

// Fingers moved in a straight line from their places in steps of d, intervalMs apart.
QList<Step> moves(const QList<Finger> &from, const QPointF &d, int count, int intervalMs)
{
    QList<Step> steps;
    for (int i = 1; i <= count; ++i) {
        Step s{intervalMs, {}};
        for (const Finger &f : from)
            s.fingers.append({f.id, Qt::TouchPointMoved, f.pos + d * i});
        steps.append(s);
    }
    return steps;
}

// Two fingers moving apart (spread > 0) or together symmetrically about a centre; the
// first move comes after the decision window, so the gesture is decided with it.
QList<Step> pinch(const QPointF &centre, double startHalf, double spread, int count)
{
    QList<Step> steps;
    for (int i = 1; i <= count; ++i) {
        const double half = startHalf + spread * i;
        steps.append({i == 1 ? 250 : 25,
                      {{0, Qt::TouchPointMoved, centre - QPointF(half, 0)},
                       {1, Qt::TouchPointMoved, centre + QPointF(half, 0)}}});
    }
    return steps;
}

Step release(int after, const QList<Step> &before)
{
    Step s{after, {}};
    for (const Finger &f : before.last().fingers)
        s.fingers.append({f.id, Qt::TouchPointReleased, f.pos});
    return s;
}

QString summary(BoardScene &scene)
{
    int groups = 0, grouped = 0, loose = 0, dots = 0, tails = 0, erasers = 0;
    for (QGraphicsItem *item : scene.items()) {
        switch (item->type()) {
        case PathItemGroupType:
            ++groups;
            break;
        case SingleCurvePathItemType:
            ++(item->parentItem() ? grouped : loose);
            break;
        case PointItemType:
            ++dots;
            break;
        case SharpLineItemType:
            ++tails;
            break;
        case BasicItemType:
            ++erasers;
            break;
        default:
            break;
        }
    }
    return QStringLiteral("groups=%1 segments=%2 loose=%3 dots=%4 tails=%5 erasers=%6 modified=%7")
        .arg(groups)
        .arg(grouped)
        .arg(loose)
        .arg(dots)
        .arg(tails)
        .arg(erasers)
        .arg(scene.isModified() ? 1 : 0);
}

} // namespace

class TestBoardInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void gestures_data();
    void gesturesSentToScene() { runGesture(false); }
    void gesturesSentToScene_data() { gestures_data(); }
    void gesturesThroughView() { runGesture(true); }
    void gesturesThroughView_data() { gestures_data(); }
    void fingerClearsSelectionAndDragsShape();
    void mouseStroke();
    void pictureDrag_data();
    void pictureDrag();
    void mouseIgnoredInMultiTouch();
    void noActiveViewIsSafe();
    void eraserTakesSegmentsOutOfGroups();

private:
    void setUpPage(BoardScene &scene, QGraphicsView &view, qint64 *clock, const QString &tag, bool onScreen = false);
    void check(BoardScene &scene, QGraphicsView &view, const QString &expected, double scale);
    void runGesture(bool throughView);
    void sendToScene(const QList<Step> &steps, BoardScene &scene, QGraphicsView &view, qint64 *clock);
    void sendThroughView(const QList<Step> &steps, QGraphicsView &view, qint64 *clock);
    QTouchDevice *m_device = nullptr;
};

void TestBoardInput::initTestCase()
{
    AppResources::initResources();
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    m_device = QTest::createTouchDevice();
}

void TestBoardInput::gestures_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<double>("scale"); // the view's horizontal scale afterwards; 0 = not checked

    const QPointF a(400, 300);
    {
        QList<Step> s{press(0, {{0, a}})};
        s << release(50, s);
        QTest::newRow("tap") << s << "groups=0 segments=0 loose=0 dots=1 tails=1 erasers=0 modified=1" << 1.0;
    }
    {
        QList<Step> s{press(0, {{0, a}})};
        s << release(1000, s);
        QTest::newRow("still press") << s << "groups=0 segments=0 loose=0 dots=0 tails=0 erasers=0 modified=1" << 1.0;
    }
    {
        QList<Step> s{press(0, {{0, a}})};
        s << moves({{0, Qt::TouchPointMoved, a}}, QPointF(10, 4), 10, 25);
        s << release(25, s);
        QTest::newRow("stroke") << s << "groups=1 segments=8 loose=0 dots=1 tails=1 erasers=0 modified=1" << 1.0;
    }
    {
        // Every 5 ms: once three points wait, only points 21 ms or more apart are taken.
        QList<Step> s{press(0, {{0, a}})};
        s << moves({{0, Qt::TouchPointMoved, a}}, QPointF(10, 0), 20, 5);
        s << release(5, s);
        QTest::newRow("thinning") << s << "groups=1 segments=4 loose=0 dots=1 tails=1 erasers=0 modified=1" << 1.0;
    }
    {
        QList<Step> s{press(0, {{0, a}})};
        s << Step{25, {{0, Qt::TouchPointMoved, a + QPointF(1, 0)}}}
          << Step{25, {{0, Qt::TouchPointMoved, a + QPointF(0, 2)}}}
          << Step{25, {{0, Qt::TouchPointMoved, a + QPointF(-1, -1)}}};
        s << release(25, s);
        QTest::newRow("within 2 units") << s << "groups=0 segments=0 loose=0 dots=1 tails=1 erasers=0 modified=1"
                                        << 1.0;
    }
    {
        // A second finger within 200 ms: pan and zoom, the first finger's ink goes.
        QList<Step> s{press(0, {{0, a}})};
        s << moves({{0, Qt::TouchPointMoved, a}}, QPointF(10, 0), 3, 25);
        s << Step{25,
                  {{0, Qt::TouchPointStationary, a + QPointF(30, 0)}, {1, Qt::TouchPointPressed, a + QPointF(230, 0)}}};
        s << Step{200, {{0, Qt::TouchPointMoved, a + QPointF(30, 10)}, {1, Qt::TouchPointMoved, a + QPointF(230, 10)}}};
        s << moves({{0, Qt::TouchPointMoved, a + QPointF(30, 10)}, {1, Qt::TouchPointMoved, a + QPointF(230, 10)}},
                   QPointF(5, 5), 4, 25);
        s << release(25, s);
        QTest::newRow("second finger inside window")
            << s << "groups=0 segments=0 loose=0 dots=0 tails=0 erasers=0 modified=1" << 1.0;
    }
    {
        // A second finger after 200 ms is ignored: the first keeps drawing.
        QList<Step> s{press(0, {{0, a}})};
        s << moves({{0, Qt::TouchPointMoved, a}}, QPointF(10, 0), 10, 25);
        const QPointF f0 = a + QPointF(100, 0);
        s << Step{25, {{0, Qt::TouchPointStationary, f0}, {1, Qt::TouchPointPressed, a + QPointF(0, 200)}}};
        s << moves({{0, Qt::TouchPointMoved, f0}, {1, Qt::TouchPointMoved, a + QPointF(0, 200)}}, QPointF(10, 0), 4,
                   25);
        s << release(25, s);
        // The resting first finger still feeds the stroke: 2 window points, 8 + 1 + 4 segments.
        QTest::newRow("second finger after window")
            << s << "groups=1 segments=13 loose=0 dots=1 tails=1 erasers=0 modified=1" << 1.0;
    }
    {
        QList<Step> s{press(0, {{0, QPointF(200, 270)}, {1, QPointF(760, 270)}})};
        s << pinch(QPointF(480, 270), 280, -20, 12);
        s << release(25, s);
        QTest::newRow("pinch stops at page width")
            << s << "groups=0 segments=0 loose=0 dots=0 tails=0 erasers=0 modified=1" << 960.0 / 2880;
    }
    {
        QList<Step> s{press(0, {{0, QPointF(460, 270)}, {1, QPointF(500, 270)}})};
        s << pinch(QPointF(480, 270), 20, 25, 18);
        s << release(25, s);
        QTest::newRow("spread stops at ten")
            << s << "groups=0 segments=0 loose=0 dots=0 tails=0 erasers=0 modified=1" << 10.0;
    }
    {
        // One finger 1 px a step on a 1920 px view (threshold 1.5 px): pans, never zooms.
        QList<Step> s{press(0, {{0, QPointF(860, 500)}, {1, QPointF(1060, 500)}})};
        for (int i = 1; i <= 8; ++i)
            s << Step{i == 1 ? 250 : 25,
                      {{0, Qt::TouchPointMoved, QPointF(860, 500)}, {1, Qt::TouchPointMoved, QPointF(1060 + i, 500)}}};
        s << release(25, s);
        QTest::newRow("small spread pans only")
            << s << "groups=0 segments=0 loose=0 dots=0 tails=0 erasers=0 modified=1" << 1.0;
    }
    {
        // Three fingers erase with the pen tool; the page holds a stroke along y = 300.
        QList<Step> s{press(0, {{0, QPointF(100, 300)}, {1, QPointF(300, 500)}, {2, QPointF(500, 500)}})};
        s << Step{250,
                  {{0, Qt::TouchPointMoved, QPointF(110, 300)},
                   {1, Qt::TouchPointMoved, QPointF(300, 510)},
                   {2, Qt::TouchPointMoved, QPointF(500, 510)}}};
        s << Step{25,
                  {{0, Qt::TouchPointMoved, QPointF(120, 300)},
                   {1, Qt::TouchPointReleased, QPointF(300, 510)},
                   {2, Qt::TouchPointMoved, QPointF(500, 520)}}};
        s << Step{25, {{0, Qt::TouchPointMoved, QPointF(130, 300)}, {2, Qt::TouchPointMoved, QPointF(500, 530)}}};
        s << release(25, s);
        // The first finger starts on the stroke's dot and its first two segments.
        QTest::newRow("three-finger erase")
            << s << "groups=1 segments=9 loose=0 dots=0 tails=1 erasers=0 modified=1" << 1.0;
    }
    {
        QList<Step> s{press(0, {{0, QPointF(100, 100)},
                                {1, QPointF(100, 200)},
                                {2, QPointF(100, 300)},
                                {3, QPointF(100, 400)},
                                {4, QPointF(100, 500)}})};
        QList<Finger> five;
        for (int i = 0; i < 5; ++i)
            five.append({i, Qt::TouchPointMoved, QPointF(100, 100 + 100 * i)});
        s << moves(five, QPointF(12, 3), 10, 25);
        s << release(25, s);
        QTest::newRow("five fingers ten-point")
            << s << "groups=5 segments=40 loose=0 dots=5 tails=5 erasers=0 modified=1" << 1.0;
    }
}

void TestBoardInput::setUpPage(BoardScene &scene, QGraphicsView &view, qint64 *clock, const QString &tag, bool onScreen)
{
    scene.setSceneRect(0, 0, 2880, 1620);
    scene.setClock([clock] { return *clock; });
    QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    scene.setToolPen(pen);
    view.setScene(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    view.viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    view.resize(tag == QLatin1String("small spread pans only") ? QSize(1920, 1080) : QSize(960, 540));
    // Shown (off screen unless asked): the viewport has its size for the zoom limits.
    view.setAttribute(Qt::WA_DontShowOnScreen, !onScreen);
    view.show();
    if (onScreen)
        QVERIFY(QTest::qWaitForWindowExposed(&view, kWorkTimeoutMs));
    scene.setActiveView(&view);
    scene.setBoardView(&view);
    if (tag == QLatin1String("five fingers ten-point")) {
        scene.setInputMode(BoardScene::MultiTouchInput);
        scene.setMultiPenMode(BoardScene::TenPointTouch);
    }
    if (tag == QLatin1String("three-finger erase")) {
        // A finished stroke of 11 segments from (100, 300) to the right, drawn with the mouse.
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(100, 300), QPointF(100, 300));
        QPointF last(100, 300);
        for (int i = 1; i <= 13; ++i) {
            *clock += 25;
            const QPointF p(100 + 40 * i, 300);
            boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseMove, p, last);
            last = p;
        }
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseRelease, last, last);
        QCOMPARE(summary(scene), QStringLiteral("groups=1 segments=11 loose=0 dots=1 tails=1 erasers=0 modified=1"));
        scene.setModified(false);
    }
}

void TestBoardInput::check(BoardScene &scene, QGraphicsView &view, const QString &expected, double scale)
{
    QCOMPARE(summary(scene), expected);
    QVERIFY2(qAbs(view.transform().m11() - scale) < 1e-6, qPrintable(QString::number(view.transform().m11())));
}

// Runs one gesture of the table through the scene (level 1: touch events built here and
// sent to the scene, positions mapped as the view maps them) or through a shown view
// (level 2: real touch input of the viewport).
void TestBoardInput::runGesture(bool throughView)
{
    QFETCH(QList<Step>, steps);
    QFETCH(QString, expected);
    QFETCH(double, scale);
    qint64 clock = 1000000;
    BoardScene scene;
    QGraphicsView view;
    setUpPage(scene, view, &clock, QString::fromLatin1(QTest::currentDataTag()), throughView);
    if (throughView) {
        double right = 0;
        for (const Step &step : steps)
            for (const Finger &f : step.fingers)
                right = qMax(right, f.pos.x());
        if (view.mapToGlobal(QPoint(int(right), 0)).x() >= QGuiApplication::primaryScreen()->geometry().right())
            QSKIP("the gesture reaches past this screen: its touch points would be dropped");
    }
    if (throughView)
        sendThroughView(steps, view, &clock);
    else
        sendToScene(steps, scene, view, &clock);
    check(scene, view, expected, scale);
}

void TestBoardInput::sendToScene(const QList<Step> &steps, BoardScene &scene, QGraphicsView &view, qint64 *clock)
{
    QMap<int, QPointF> last;
    QMap<int, QPointF> start;
    for (int i = 0; i < steps.size(); ++i) {
        *clock += steps[i].afterMs;
        QList<QTouchEvent::TouchPoint> points;
        Qt::TouchPointStates states;
        bool allReleased = true;
        for (const Finger &f : steps[i].fingers) {
            QTouchEvent::TouchPoint tp(f.id);
            tp.setState(f.state);
            const QPointF before = last.value(f.id, f.pos);
            tp.setPos(f.pos);
            tp.setLastPos(before);
            tp.setScenePos(view.mapToScene(f.pos.toPoint()));
            tp.setLastScenePos(view.mapToScene(before.toPoint()));
            if (f.state == Qt::TouchPointPressed)
                start[f.id] = tp.scenePos();
            tp.setStartScenePos(start.value(f.id));
            tp.setScreenPos(f.pos);
            tp.setLastScreenPos(before);
            points.append(tp);
            states |= f.state;
            allReleased = allReleased && f.state == Qt::TouchPointReleased;
            last[f.id] = f.pos;
        }
        const QEvent::Type type = i == 0 ? QEvent::TouchBegin : allReleased ? QEvent::TouchEnd : QEvent::TouchUpdate;
        QTouchEvent event(type, m_device, Qt::NoModifier, states, points);
        QApplication::sendEvent(&scene, &event);
    }
}

void TestBoardInput::sendThroughView(const QList<Step> &steps, QGraphicsView &view, qint64 *clock)
{
    for (const Step &step : steps) {
        *clock += step.afterMs;
        QTest::QTouchEventSequence seq = QTest::touchEvent(view.window(), m_device);
        for (const Finger &f : step.fingers) {
            const QPoint p = f.pos.toPoint();
            if (f.state == Qt::TouchPointPressed)
                seq.press(f.id, p, view.viewport());
            else if (f.state == Qt::TouchPointMoved)
                seq.move(f.id, p, view.viewport());
            else if (f.state == Qt::TouchPointReleased)
                seq.release(f.id, p, view.viewport());
            else
                seq.stationary(f.id);
        }
        seq.commit();
    }
}

void TestBoardInput::fingerClearsSelectionAndDragsShape()
{
    qint64 clock = 5000;
    BoardScene scene;
    QGraphicsView view;
    setUpPage(scene, view, &clock, QString(), true);
    auto *rect = new ResizeableRectItem(QRectF(100, 100, 200, 100));
    scene.addItem(rect);
    rect->selectSelf();
    // The finger drags the selected shape, and draws nothing.
    QTest::touchEvent(view.window(), m_device).press(0, QPoint(150, 150), view.viewport());
    for (int i = 1; i <= 4; ++i) {
        clock += 25;
        QTest::touchEvent(view.window(), m_device).move(0, QPoint(150 + 10 * i, 150 + 5 * i), view.viewport());
    }
    QTest::touchEvent(view.window(), m_device).release(0, QPoint(190, 170), view.viewport());
    QCOMPARE(rect->pos(), QPointF(40, 20));
    QVERIFY(rect->isSelected());
    QCOMPARE(summary(scene), QStringLiteral("groups=0 segments=0 loose=0 dots=0 tails=0 erasers=0 modified=1"));
    // A touch elsewhere clears the selection (and draws).
    QTest::touchEvent(view.window(), m_device).press(0, QPoint(600, 400), view.viewport());
    QVERIFY(!rect->isSelected());
    QVERIFY(!(rect->flags() & QGraphicsItem::ItemIsMovable));
    QTest::touchEvent(view.window(), m_device).release(0, QPoint(600, 400), view.viewport());
}

void TestBoardInput::mouseStroke()
{
    qint64 clock = 0;
    BoardScene scene;
    QGraphicsView view;
    setUpPage(scene, view, &clock, QString());
    QVERIFY(!scene.isModified());
    boardtest::sendMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(10, 10), QPointF(10, 10));
    QPointF last(10, 10);
    for (int i = 1; i <= 6; ++i) {
        clock += 30;
        const QPointF p(10 + 20 * i, 10 + 5 * i);
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseMove, p, last);
        last = p;
    }
    boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseRelease, last, last);
    QCOMPARE(summary(scene), QStringLiteral("groups=1 segments=4 loose=0 dots=1 tails=1 erasers=0 modified=1"));
    PathItemGroup *group = nullptr;
    for (QGraphicsItem *item : scene.items())
        if (item->type() == PathItemGroupType)
            group = static_cast<PathItemGroup *>(item);
    QCOMPARE(group->pen().widthF(), 4.0);
    QCOMPARE(group->childItems().last()->type(), int(SharpLineItemType));
    // A stroke that starts at the scene origin draws no segments.
    BoardScene origin;
    origin.setClock([&clock] { return clock; });
    boardtest::sendMouse(&origin, QEvent::GraphicsSceneMousePress, QPointF(0, 0), QPointF(0, 0));
    for (int i = 1; i <= 6; ++i) {
        clock += 30;
        boardtest::sendMouse(&origin, QEvent::GraphicsSceneMouseMove, QPointF(20 * i, 0), QPointF(20 * i - 20, 0));
    }
    boardtest::sendMouse(&origin, QEvent::GraphicsSceneMouseRelease, QPointF(120, 0), QPointF(120, 0));
    QCOMPARE(summary(origin), QStringLiteral("groups=0 segments=0 loose=0 dots=1 tails=1 erasers=0 modified=1"));
}

void TestBoardInput::pictureDrag_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRectF>("rect");
    QTest::newRow("click") << QPointF(300, 200) << QRectF(300, 200, 1, 1);
    QTest::newRow("down-right") << QPointF(400, 260) << QRectF(300, 200, 100, 60);
    QTest::newRow("up-left") << QPointF(250, 150) << QRectF(250, 150, 50, 50);
    QTest::newRow("up-right") << QPointF(380, 120) << QRectF(300, 120, 80, 80);
    QTest::newRow("down-left") << QPointF(200, 290) << QRectF(200, 200, 100, 90);
}

void TestBoardInput::pictureDrag()
{
    QFETCH(QPointF, to);
    QFETCH(QRectF, rect);
    QTemporaryDir dir;
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QVERIFY(image.save(dir.filePath(QStringLiteral("p.png"))));
    BoardScene scene;
    scene.setCurrentPixmapFilePath(dir.filePath(QStringLiteral("p.png")));
    scene.setTool(BaseScene::PictureTool);
    const QPointF from(300, 200);
    if (to == from) {
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMousePress, from, from);
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseRelease, from, from);
    } else {
        boardtest::drag(&scene, from, to);
    }
    QCOMPARE(scene.items().size(), 1);
    auto *picture = static_cast<ResizeablePixmapItem *>(scene.items().first());
    QCOMPARE(picture->type(), int(ResizeablePixmapItemType));
    QCOMPARE(picture->rect(), rect);
    QTRY_COMPARE_WITH_TIMEOUT(picture->pixmap().size(), QSize(8, 4), 30000);
    QCOMPARE(scene.tool(), int(BaseScene::PenTool));
    QVERIFY(scene.isModified());
}

void TestBoardInput::mouseIgnoredInMultiTouch()
{
    BoardScene scene;
    scene.setInputMode(BoardScene::MultiTouchInput);
    boardtest::drag(&scene, QPointF(10, 10), QPointF(200, 200), 8);
    QVERIFY(scene.items().isEmpty());
    QVERIFY(!scene.isModified());

    // A right press on a selected shape starts its drag.
    BoardScene normal;
    auto *rect = new ResizeableRectItem(QRectF(0, 0, 100, 100));
    normal.addItem(rect);
    rect->selectSelf();
    boardtest::sendMouse(&normal, QEvent::GraphicsSceneMousePress, QPointF(50, 50), QPointF(50, 50), Qt::RightButton);
    QCOMPARE(normal.mouseGrabberItem(), rect);
}

void TestBoardInput::noActiveViewIsSafe()
{
    qint64 clock = 0;
    BoardScene scene;
    scene.setClock([&clock] { return clock; });
    scene.setSceneRect(0, 0, 1000, 1000);
    scene.setTool(BaseScene::EraserTool);
    auto send = [&](QEvent::Type type, const QVector<QPointF> &pos, const QVector<QPointF> &lastPos,
                    Qt::TouchPointState state) {
        QTouchEvent e = fingersEvent(m_device, type, state, pos, lastPos);
        QApplication::sendEvent(&scene, &e);
    };
    const QPointF p(100, 100);
    // One-finger erasing without a view: the eraser is the scene-sized square.
    send(QEvent::TouchBegin, {p}, {p}, Qt::TouchPointPressed);
    clock += 25;
    send(QEvent::TouchUpdate, {p + QPointF(5, 0)}, {p}, Qt::TouchPointMoved);
    send(QEvent::TouchEnd, {p + QPointF(5, 0)}, {p + QPointF(5, 0)}, Qt::TouchPointReleased);
    // Two fingers on one spot, then apart: no view, and a zero last distance.
    scene.setTool(BaseScene::PenTool);
    send(QEvent::TouchBegin, {p, p}, {p, p}, Qt::TouchPointPressed);
    clock += 300;
    send(QEvent::TouchUpdate, {p, p}, {p, p}, Qt::TouchPointMoved);
    send(QEvent::TouchUpdate, {p, p + QPointF(300, 0)}, {p, p}, Qt::TouchPointMoved);
    QGraphicsView view(&scene);
    view.resize(960, 540);
    scene.setActiveView(&view);
    send(QEvent::TouchUpdate, {p, p + QPointF(300, 0)}, {p, p}, Qt::TouchPointMoved);
    QVERIFY(qIsFinite(view.transform().m11()));
    QCOMPARE(view.transform().m11(), 1.0);
    send(QEvent::TouchEnd, {p, p + QPointF(300, 0)}, {p, p + QPointF(300, 0)}, Qt::TouchPointReleased);
    QCOMPARE(summary(scene), QStringLiteral("groups=0 segments=0 loose=0 dots=0 tails=0 erasers=0 modified=1"));
}

void TestBoardInput::eraserTakesSegmentsOutOfGroups()
{
    qint64 clock = 0;
    BoardScene scene;
    QGraphicsView view;
    setUpPage(scene, view, &clock, QString());
    view.setTransform(QTransform::fromScale(2, 2));
    scene.setEraserWidth(60);
    // Strokes drawn by the mouse: one along y = 100, one far away.
    auto stroke = [&](double y) {
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(100, y), QPointF(100, y));
        QPointF last(100, y);
        for (int i = 1; i <= 10; ++i) {
            clock += 25;
            const QPointF p(100 + 30 * i, y);
            boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseMove, p, last);
            last = p;
        }
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseRelease, last, last);
    };
    stroke(100);
    stroke(600);
    QCOMPARE(summary(scene), QStringLiteral("groups=2 segments=16 loose=0 dots=2 tails=2 erasers=0 modified=1"));
    scene.setTool(BaseScene::EraserTool);
    QList<QTouchEvent::TouchPoint> points;
    QTouchEvent::TouchPoint tp(7);
    tp.setState(Qt::TouchPointPressed);
    tp.setScenePos(QPointF(250, 100));
    tp.setLastScenePos(QPointF(250, 100));
    QTouchEvent begin(QEvent::TouchBegin, m_device, Qt::NoModifier, Qt::TouchPointPressed, {tp});
    QApplication::sendEvent(&scene, &begin);
    tp.setState(Qt::TouchPointMoved);
    tp.setScenePos(QPointF(251, 100));
    QTouchEvent move(QEvent::TouchUpdate, m_device, Qt::NoModifier, Qt::TouchPointMoved, {tp});
    QApplication::sendEvent(&scene, &move);
    // The eraser is 60 view pixels: 30 scene units at a zoom of 2, centred on the finger.
    EraserItem *eraser = nullptr;
    for (QGraphicsItem *item : scene.items())
        if (item->type() == BasicItemType)
            eraser = static_cast<EraserItem *>(item);
    QVERIFY(eraser);
    QCOMPARE(eraser->rect(), QRectF(0, 0, 30, 30));
    QCOMPARE(eraser->scenePos(), QPointF(236, 85));
    tp.setState(Qt::TouchPointReleased);
    QTouchEvent end(QEvent::TouchEnd, m_device, Qt::NoModifier, Qt::TouchPointReleased, {tp});
    QApplication::sendEvent(&scene, &end);
    const QString after = summary(scene);
    QVERIFY2(after.startsWith(QLatin1String("groups=2 ")), qPrintable(after));
    QVERIFY2(!after.contains(QLatin1String("segments=16")), qPrintable(after));
    QVERIFY(after.contains(QLatin1String("erasers=0")));
}

QTEST_MAIN(TestBoardInput)
#include "test_boardinput.moc"
