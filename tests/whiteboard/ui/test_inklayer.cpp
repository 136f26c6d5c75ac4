// The view's ink layer: the view shows the same pixels as a direct render of the page (within
// the rounding of blending the ink once as tiles) after strokes, erasing, zooming, panning, a
// background change, a page switch, a stroke being drawn and shapes (the view walking its items
// only around them), also on screen where only the changed parts are painted again; the
// view's item walk skips the layered strokes; ink above a shape stays above it; saves render
// the page as before; the tiles go when the view is hidden.
#include "BoardItemType.h"
#include "BoardScene.h"
#include "BoardTestHelpers.h"
#include "FinishedInk.h"
#include "InkLayer.h"
#include "InkWalk.h"
#include "PathItemGroup.h"
#include "ResizeableRectItem.h"
#include "SceneState.h"
#include "SceneStateCollector.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "Screenshots.h"
#include "TestSupport.h"

#include <QBackingStore>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QtTest>

#include <cmath>

using boardtest::largestDifference;

class TestInkLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 960, 540)); }
    void cleanupTestCase() { ScreenGeometry::setScreenGeometryOverride(QRect()); }
    void viewMatchesDirectRender_data();
    void viewMatchesDirectRender();
    void screenFollowsChanges();
    void walkRectsMerge_data();
    void walkRectsMerge();
    void walkAreaAroundItemsOutsideTheLayer();
    void walkSkipsLayeredStrokes();
    void inkAboveAShapeStaysAbove();
    void savesAndStateFileUnchanged();
    void tilesGoWithTheView();

private:
    struct Page
    {
        BoardScene scene;
        qint64 clock = 0;
    };
    static void stroke(Page &page, const QPointF &from, const QPointF &step, int points, const QColor &colour,
                       qreal width);
    static void fill(Page &page, int seed);
    void erase(BoardScene &scene, const QList<QPointF> &path);
    static void setUpView(QGraphicsView &view);
    static QImage paintView(QGraphicsView &view);
    // The page rendered by the scene itself at the view's transform.
    static QImage directRender(QGraphicsView &view);
    static void settle(QGraphicsView &view, InkLayer *layer);
    static QList<PathItemGroup *> groups(QGraphicsScene &scene);
    static ResizeableRectItem *addShape(Page &page, const QRectF &rect);
    // What the window shows: the backing store after the pending updates are painted.
    static QImage onScreen(QGraphicsView &view, InkLayer *layer);

    TestAppDir m_appDir;
    QTouchDevice *m_device = nullptr;
};

void TestInkLayer::initTestCase()
{
    QVERIFY(writeUnreachableDeployment(m_appDir.path()));
    m_device = QTest::createTouchDevice();
}

void TestInkLayer::stroke(Page &page, const QPointF &from, const QPointF &step, int points, const QColor &colour,
                          qreal width)
{
    page.scene.setToolPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPointF last = from;
    boardtest::sendMouse(&page.scene, QEvent::GraphicsSceneMousePress, last, last);
    for (int i = 1; i <= points; ++i) {
        page.clock += 25;
        const QPointF p = from + step * i + QPointF(0, 14 * std::sin(i * 0.9));
        boardtest::sendMouse(&page.scene, QEvent::GraphicsSceneMouseMove, p, last);
        last = p;
    }
    boardtest::sendMouse(&page.scene, QEvent::GraphicsSceneMouseRelease, last, last);
}

// Crossing strokes, opaque and translucent, and a tap (a dot and a lone tail).
void TestInkLayer::fill(Page &page, int seed)
{
    page.scene.setSceneRect(0, 0, 800, 500);
    page.scene.setBackgroundColor(QColor(20, 60, 40));
    page.scene.setClock([&page] { return page.clock; });
    const QList<QColor> colours = {Qt::white, QColor(255, 80, 40, 200), QColor(250, 220, 60, 150)};
    for (int s = 0; s < 9; ++s) {
        const QPointF from(30 + 23 * ((s * 7 + seed) % 11), 40 + 47 * s);
        const QPointF step(31.7 + seed, (s % 2 ? 7.3 : -5.1) + seed * 0.5);
        stroke(page, from, step, 14 + s % 5, colours[(s + seed) % 3], 2 + (s + seed) % 5);
    }
    stroke(page, QPointF(600, 420), QPointF(0, 0), 0, Qt::cyan, 6);
}

void TestInkLayer::erase(BoardScene &scene, const QList<QPointF> &path)
{
    const int tool = scene.tool();
    scene.setTool(BaseScene::EraserTool);
    QTouchEvent::TouchPoint tp(3);
    tp.setState(Qt::TouchPointPressed);
    tp.setScenePos(path.first());
    tp.setLastScenePos(path.first());
    QTouchEvent begin(QEvent::TouchBegin, m_device, Qt::NoModifier, Qt::TouchPointPressed, {tp});
    QApplication::sendEvent(&scene, &begin);
    QPointF last = path.first();
    for (const QPointF &p : path) {
        tp.setState(Qt::TouchPointMoved);
        tp.setScenePos(p);
        tp.setLastScenePos(last);
        QTouchEvent move(QEvent::TouchUpdate, m_device, Qt::NoModifier, Qt::TouchPointMoved, {tp});
        QApplication::sendEvent(&scene, &move);
        last = p;
    }
    tp.setState(Qt::TouchPointReleased);
    QTouchEvent end(QEvent::TouchEnd, m_device, Qt::NoModifier, Qt::TouchPointReleased, {tp});
    QApplication::sendEvent(&scene, &end);
    scene.setTool(tool);
}

void TestInkLayer::setUpView(QGraphicsView &view)
{
    // As the board view.
    view.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    view.resize(800, 500);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
}

QImage TestInkLayer::paintView(QGraphicsView &view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view.viewport()->render(&image);
    return image;
}

QImage TestInkLayer::directRender(QGraphicsView &view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHints(view.renderHints());
    painter.setWorldTransform(view.viewportTransform());
    const QRectF shown = view.viewportTransform().inverted().mapRect(QRectF(image.rect()));
    view.scene()->render(&painter, shown, shown, Qt::IgnoreAspectRatio);
    return image;
}

// Paints, then lets the event loop render the tiles that stood in for others.
void TestInkLayer::settle(QGraphicsView &view, InkLayer *layer)
{
    paintView(view);
    QTRY_VERIFY_WITH_TIMEOUT(layer->isSettled(), kWorkTimeoutMs);
}

QList<PathItemGroup *> TestInkLayer::groups(QGraphicsScene &scene)
{
    QList<PathItemGroup *> list;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (item->type() == PathItemGroupType)
            list.append(static_cast<PathItemGroup *>(item));
    }
    return list;
}

ResizeableRectItem *TestInkLayer::addShape(Page &page, const QRectF &rect)
{
    RectShapeItemState state;
    state.type = ResizeableRectItemType;
    state.rect = rect;
    state.pen = QPen(Qt::red, 4);
    state.brush = QBrush(QColor(40, 40, 200));
    return page.scene.addResizeableRectItem(&state);
}

QImage TestInkLayer::onScreen(QGraphicsView &view, InkLayer *layer)
{
    QCoreApplication::processEvents();
    if (!QTest::qWaitFor([layer] { return layer->isSettled(); }, 10000))
        return QImage();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const auto *image = dynamic_cast<const QImage *>(view.backingStore()->paintDevice());
    if (!image)
        return QImage();
    const QPoint at = view.viewport()->mapTo(view.window(), QPoint(0, 0));
    return image->copy(QRect(at, view.viewport()->size())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TestInkLayer::viewMatchesDirectRender_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("strokes") << "none";
    QTest::newRow("a stroke ends over the tiles") << "stroke";
    QTest::newRow("erased") << "erase";
    QTest::newRow("zoomed") << "zoom";
    QTest::newRow("panned by a fraction") << "pan";
    QTest::newRow("zoomed and panned, then erased and drawn") << "zoom pan erase stroke";
    QTest::newRow("background changed") << "background";
    QTest::newRow("page switched and back") << "switch";
    QTest::newRow("a stroke being drawn") << "drawing";
    QTest::newRow("shapes apart, zoomed and panned") << "shapes zoom pan drawing";
}

// Channels may differ by the rounding of blending the tile once instead of each stroke.
void TestInkLayer::viewMatchesDirectRender()
{
    QFETCH(QString, change);
    Page page;
    fill(page, 0);
    Page other;
    fill(other, 3);
    QGraphicsView view(&page.scene);
    setUpView(view);
    auto *layer = new InkLayer(&view);
    settle(view, layer);
    QVERIFY(layer->stats().tiles > 0);
    const QStringList steps = change.split(QLatin1Char(' '));
    for (const QString &step : steps) {
        if (step == QLatin1String("stroke")) {
            stroke(page, QPointF(80, 260), QPointF(40, -9), 15, QColor(120, 200, 255, 170), 7);
            // Drawn over the tiles at once: the next frame is already exact, unless it ran out of
            // its time budget (a loaded machine) and showed stand-ins, which the settled frame
            // after the step replaces.
            const QImage next = paintView(view);
            if (layer->stats().approximatedLastFrame == 0)
                QVERIFY2(largestDifference(next, directRender(view)) <= 3,
                         qPrintable(QString::number(largestDifference(next, directRender(view)))));
        } else if (step == QLatin1String("erase")) {
            erase(page.scene, {QPointF(150, 60), QPointF(260, 200), QPointF(380, 330), QPointF(600, 420)});
        } else if (step == QLatin1String("zoom")) {
            view.setTransform(QTransform::fromScale(1.7, 1.7));
            paintView(view);
            // The first frame at a new zoom scales the old tiles.
            QVERIFY(layer->stats().approximatedLastFrame > 0);
        } else if (step == QLatin1String("pan")) {
            view.translate(-13.25, -7.6);
        } else if (step == QLatin1String("background")) {
            page.scene.setBackgroundColor(QColor(10, 10, 90));
            // A ruled tile, as the background styles have.
            QImage tile(40, 40, QImage::Format_RGB32);
            tile.fill(QColor(10, 10, 90));
            QPainter(&tile).fillRect(0, 0, 40, 2, QColor(200, 200, 230));
            page.scene.setBackgroundBrush(QBrush(tile));
        } else if (step == QLatin1String("switch")) {
            view.setScene(&other.scene);
            settle(view, layer);
            const QImage shown = paintView(view);
            QVERIFY2(largestDifference(shown, directRender(view)) <= 3,
                     qPrintable(QString::number(largestDifference(shown, directRender(view)))));
            view.setScene(&page.scene);
        } else if (step == QLatin1String("drawing")) {
            page.scene.setToolPen(QPen(QColor(255, 140, 200, 190), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPointF last(420, 90);
            boardtest::sendMouse(&page.scene, QEvent::GraphicsSceneMousePress, last, last);
            for (int i = 1; i <= 12; ++i) {
                page.clock += 25;
                const QPointF p = last + QPointF(17, 11 + (i % 3) * 4);
                boardtest::sendMouse(&page.scene, QEvent::GraphicsSceneMouseMove, p, last);
                last = p;
            }
            settle(view, layer);
            // The live stroke is walked as an item, over the tiles.
            const QImage live = paintView(view);
            QVERIFY(layer->stats().walkedLastFrame > 0);
            QVERIFY2(largestDifference(live, directRender(view)) <= 3,
                     qPrintable(QString::number(largestDifference(live, directRender(view)))));
            boardtest::sendMouse(&page.scene, QEvent::GraphicsSceneMouseRelease, last, last);
        } else if (step == QLatin1String("shapes")) {
            addShape(page, QRectF(20, 20, 90, 60));
            addShape(page, QRectF(690, 410, 80, 70));
            // An item whose child lies away from it.
            auto *parent = new QGraphicsRectItem(300, 200, 40, 30);
            parent->setBrush(Qt::yellow);
            auto *child = new QGraphicsEllipseItem(0, 0, 50, 40, parent);
            child->setPos(420, 300);
            child->setBrush(Qt::magenta);
            page.scene.addItem(parent);
            settle(view, layer);
            const QImage shown = paintView(view);
            QVERIFY2(largestDifference(shown, directRender(view)) <= 3,
                     qPrintable(QString::number(largestDifference(shown, directRender(view)))));
            // Small areas around them are walked, not the frame.
            const qint64 frame = qint64(view.viewport()->width()) * view.viewport()->height();
            QVERIFY(layer->stats().walkedLastFrame > 0);
            QVERIFY2(layer->stats().walkedLastFrame < frame / 4,
                     qPrintable(QString::number(layer->stats().walkedLastFrame)));
        }
        settle(view, layer);
    }
    const QImage layered = paintView(view);
    const QImage direct = directRender(view);
    QVERIFY2(largestDifference(layered, direct) <= 3, qPrintable(QString::number(largestDifference(layered, direct))));
    // The comparison sees ink: without the layer's strokes the page differs.
    layer->setEnabled(false);
    for (PathItemGroup *g : groups(page.scene))
        g->setVisible(false);
    QVERIFY(largestDifference(paintView(view), direct) > 100);
}

// Shown on screen, where each change repaints only its own area: a shape dragged over the
// ink, a stroke drawn, ink erased, a pan and a background change leave no trace and miss
// nothing, with the view walking its items only around the shape and the eraser.
void TestInkLayer::screenFollowsChanges()
{
    Page page;
    fill(page, 6);
    QGraphicsView view(&page.scene);
    setUpView(view);
    view.hide();
    view.setAttribute(Qt::WA_DontShowOnScreen, false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, kWorkTimeoutMs));
    auto *layer = new InkLayer(&view);
    view.viewport()->update();
    auto check = [&](const char *what) {
        const QImage shown = onScreen(view, layer);
        if (shown.isNull())
            return QString::fromLatin1("%1: no backing store image or tiles not settled").arg(what);
        const int difference = largestDifference(shown, directRender(view));
        if (difference > 3)
            return QString::fromLatin1("%1: differs by %2").arg(what).arg(difference);
        return QString();
    };
    QString failure = check("shown");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(layer->stats().walkedLastFrame >= 0);

    ResizeableRectItem *shape = addShape(page, QRectF(40, 60, 120, 80));
    shape->selectSelf();
    for (int i = 1; i <= 8; ++i) {
        shape->setPos(37.5 * i, 21.25 * i);
        QCoreApplication::processEvents();
    }
    failure = check("shape dragged");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    page.scene.setItemsSelectable(false);
    failure = check("shape let go");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    auto drawStroke = [&](const QPointF &from, const char *what) {
        page.scene.setToolPen(QPen(QColor(255, 140, 200, 190), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPointF last = from;
        boardtest::sendMouse(&page.scene, QEvent::GraphicsSceneMousePress, last, last);
        for (int i = 1; i <= 20; ++i) {
            page.clock += 25;
            const QPointF p = last + QPointF(31, -17 + (i % 4) * 3);
            boardtest::sendMouse(&page.scene, QEvent::GraphicsSceneMouseMove, p, last);
            last = p;
            QCoreApplication::processEvents();
        }
        QString result = check(what);
        boardtest::sendMouse(&page.scene, QEvent::GraphicsSceneMouseRelease, last, last);
        return result.isEmpty() ? check("stroke ended") : result;
    };
    failure = drawStroke(QPointF(60, 470), "stroke being drawn");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    erase(page.scene, {QPointF(100, 30), QPointF(250, 180), QPointF(420, 260), QPointF(700, 300)});
    failure = check("erased");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    view.translate(-21.5, -9.25);
    failure = check("panned");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    page.scene.setBackgroundColor(QColor(60, 20, 20));
    failure = check("background changed");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // After a whole-page update the scene still passes on the changes of single items.
    shape->setPos(420, 120);
    failure = check("shape moved");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The same with nothing but layered ink on the page.
    page.scene.removeItem(shape);
    delete shape;
    failure = check("shape removed");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    page.scene.setBackgroundColor(QColor(20, 20, 70));
    failure = check("background changed again");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = drawStroke(QPointF(40, 300), "stroke drawn on the page of ink alone");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(keepScreenshot(&view, QStringLiteral("inklayer_screen")));
}

void TestInkLayer::walkRectsMerge_data()
{
    QTest::addColumn<QVector<QRect>>("rects");
    QTest::addColumn<QVector<QRect>>("merged");
    QTest::newRow("apart") << QVector<QRect>{{0, 0, 10, 10}, {20, 0, 10, 10}}
                           << QVector<QRect>{{0, 0, 10, 10}, {20, 0, 10, 10}};
    QTest::newRow("side by side") << QVector<QRect>{{0, 0, 10, 10}, {10, 0, 10, 10}}
                                  << QVector<QRect>{{0, 0, 10, 10}, {10, 0, 10, 10}};
    QTest::newRow("overlapping") << QVector<QRect>{{0, 0, 10, 10}, {5, 5, 10, 10}} << QVector<QRect>{{0, 0, 15, 15}};
    QTest::newRow("joined by a third") << QVector<QRect>{{0, 0, 10, 10}, {30, 0, 10, 10}, {8, 2, 25, 4}}
                                       << QVector<QRect>{{0, 0, 40, 10}};
    // Two that merge grow over one that met neither.
    QTest::newRow("met by the merged bounds")
        << QVector<QRect>{{0, 15, 3, 3}, {0, 0, 10, 10}, {9, 9, 10, 10}} << QVector<QRect>{{0, 0, 19, 19}};
}

void TestInkLayer::walkRectsMerge()
{
    QFETCH(QVector<QRect>, rects);
    QFETCH(QVector<QRect>, merged);
    QCOMPARE(InkWalk::merged(rects), merged);
}

// Only items outside the layer count: hidden ones and their children do not; too many of
// them and the view walks the whole frame.
void TestInkLayer::walkAreaAroundItemsOutsideTheLayer()
{
    Page page;
    fill(page, 7);
    QGraphicsView view(&page.scene);
    setUpView(view);
    auto *layer = new InkLayer(&view);
    settle(view, layer);
    const QRect area = view.viewport()->rect();
    const QTransform zoom = QTransform::fromScale(2, 2);
    QVector<QRect> rects;
    QVERIFY(InkWalk::rects(&page.scene, zoom, area, &rects));
    QVERIFY(rects.isEmpty());

    auto *shown = page.scene.addRect(10, 10, 20, 10);
    auto *hidden = page.scene.addRect(200, 100, 20, 10);
    new QGraphicsRectItem(300, 200, 5, 5, hidden);
    hidden->setVisible(false);
    QVERIFY(InkWalk::rects(&page.scene, zoom, area, &rects));
    const int m = InkWalk::Margin;
    // Its bounds with half the pen around, zoomed, and the margin.
    QCOMPARE(rects, QVector<QRect>{QRect(19, 19, 42, 22).adjusted(-m, -m, m, m)});
    shown->setVisible(false);

    for (int i = 0; i < InkWalk::MaxItems; ++i)
        page.scene.addRect(i % 50 * 15, i / 50 * 15, 8, 8);
    QVERIFY(InkWalk::rects(&page.scene, zoom, area, &rects));
    page.scene.addRect(700, 450, 8, 8);
    QVERIFY(!InkWalk::rects(&page.scene, zoom, area, &rects));
    // The view then paints in one pass, the same pixels.
    const QImage oneFrame = paintView(view);
    QCOMPARE(layer->stats().walkedLastFrame, qint64(-1));
    QVERIFY2(largestDifference(oneFrame, directRender(view)) <= 3,
             qPrintable(QString::number(largestDifference(oneFrame, directRender(view)))));
}

// The view paints no finished stroke as an item (not even from its pixmap); another view
// without a layer still does.
void TestInkLayer::walkSkipsLayeredStrokes()
{
    Page page;
    fill(page, 1);
    QGraphicsView view(&page.scene);
    setUpView(view);
    auto *layer = new InkLayer(&view);
    settle(view, layer);
    paintView(view);
    const QList<PathItemGroup *> strokes = groups(page.scene);
    QCOMPARE(strokes.size(), 9);
    for (PathItemGroup *g : strokes) {
        QVERIFY(FinishedInk::isLayered(g));
        QVERIFY(!g->lastPaintFromCache());
    }
    QGraphicsView plain(&page.scene);
    setUpView(plain);
    paintView(plain);
    paintView(plain);
    for (PathItemGroup *g : strokes)
        QVERIFY(g->lastPaintFromCache());
}

// A picture or shape under ink: strokes drawn over it are painted above it, as items.
void TestInkLayer::inkAboveAShapeStaysAbove()
{
    Page page;
    fill(page, 2);
    RectShapeItemState rect;
    rect.type = ResizeableRectItemType;
    rect.rect = QRectF(200, 150, 300, 200);
    rect.pen = QPen(Qt::red, 4);
    rect.brush = QBrush(QColor(40, 40, 200));
    QGraphicsView view(&page.scene);
    setUpView(view);
    auto *layer = new InkLayer(&view);
    settle(view, layer);
    ResizeableRectItem *shape = page.scene.addResizeableRectItem(&rect);
    stroke(page, QPointF(150, 250), QPointF(30, 2), 14, Qt::white, 6);
    const PathItemGroup *over = groups(page.scene).last();
    QVERIFY(!FinishedInk::isLayered(over));
    // Above the shape but clear of it: drawn by the layer.
    stroke(page, QPointF(60, 455), QPointF(30, 1), 12, QColor(250, 220, 60), 5);
    const PathItemGroup *beside = groups(page.scene).last();
    QVERIFY(FinishedInk::isLayered(beside));
    settle(view, layer);
    QImage shown = paintView(view);
    QVERIFY2(largestDifference(shown, directRender(view)) <= 3,
             qPrintable(QString::number(largestDifference(shown, directRender(view)))));
    // Selected, dragged under strokes of the layer and let go: those strokes leave the layer.
    shape->selectSelf();
    shape->setPos(0, 130);
    page.scene.setItemsSelectable(false);
    QVERIFY(!FinishedInk::isLayered(beside));
    settle(view, layer);
    shown = paintView(view);
    QVERIFY2(largestDifference(shown, directRender(view)) <= 3,
             qPrintable(QString::number(largestDifference(shown, directRender(view)))));
}

// Saves render the page and write its state from the items: the same bytes with the layer.
void TestInkLayer::savesAndStateFileUnchanged()
{
    Page page;
    fill(page, 4);
    auto snapshot = [&page] {
        QImage image(960, 600, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        page.scene.render(&painter, QRectF(image.rect()), page.scene.sceneRect(), Qt::KeepAspectRatio);
        return image;
    };
    auto stateBytes = [&page, this] {
        SceneState state;
        collectSceneState(&page.scene, &state);
        const QString path = QDir(m_appDir.path()).filePath(QStringLiteral("21010301.xml"));
        if (!writeSceneStateFile(&state, path))
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QImage before = snapshot();
    const QByteArray stateBefore = stateBytes();
    QVERIFY(!stateBefore.isEmpty());
    QGraphicsView view(&page.scene);
    setUpView(view);
    auto *layer = new InkLayer(&view);
    settle(view, layer);
    QVERIFY(FinishedInk::isLayered(groups(page.scene).first()));
    QCOMPARE(snapshot(), before);
    QCOMPARE(stateBytes(), stateBefore);
}

// Tiles cost the screen, not the zoom, and go when the view is hidden.
void TestInkLayer::tilesGoWithTheView()
{
    Page page;
    fill(page, 5);
    QGraphicsView view(&page.scene);
    setUpView(view);
    auto *layer = new InkLayer(&view);
    settle(view, layer);
    const qint64 screenBytes = qint64(800) * 500 * 4;
    QVERIFY(layer->stats().bytes > 0);
    QVERIFY(layer->stats().bytes <= 4 * screenBytes);
    view.setTransform(QTransform::fromScale(10, 10));
    settle(view, layer);
    QVERIFY2(layer->stats().bytes <= 4 * screenBytes, qPrintable(QString::number(layer->stats().bytes)));
    view.hide();
    QCOMPARE(layer->stats().tiles, 0);
    QCOMPARE(layer->stats().bytes, qint64(0));
}

QTEST_MAIN(TestInkLayer)
#include "test_inklayer.moc"
