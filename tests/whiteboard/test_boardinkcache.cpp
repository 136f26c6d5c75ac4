// Finished strokes painted from their pixmaps: the same pixels as painting each segment and
// tail, on a view (also after erasing, recolouring, zooming and panning) and in scene renders
// for saves; strokes of a page read from its file are painted as those drawn on it.
#include "BoardItemType.h"
#include "BoardScene.h"
#include "BoardTestHelpers.h"
#include "PathItemGroup.h"
#include "SceneState.h"
#include "SceneStateCollector.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"
#include "TestSupport.h"

#include <QGraphicsView>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using boardtest::largestDifference;

class TestBoardInkCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(writeUnreachableDeployment(m_appDir.path())); }
    void init() { ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 960, 540)); }
    void cleanupTestCase() { ScreenGeometry::setScreenGeometryOverride(QRect()); }
    void viewPixelsMatchDirectPainting_data();
    void viewPixelsMatchDirectPainting();
    void sceneRenderIsUnchanged();
    void strokeInProgressPaintsLive();
    void reopenedPagePaintsFromCache();

private:
    static void drawStrokes(BoardScene &scene, qint64 *clock);
    // The page written to its file and read back into a new scene, as a reopened page.
    static std::unique_ptr<BoardScene> reopen(BoardScene &scene);
    static QList<PathItemGroup *> groups(BoardScene &scene);
    static QImage paintView(QGraphicsView &view);
    static void setUpView(QGraphicsView &view, const QSize &size);

    TestAppDir m_appDir;
};

void TestBoardInkCache::drawStrokes(BoardScene &scene, qint64 *clock)
{
    scene.setSceneRect(0, 0, 800, 500);
    scene.setBackgroundBrush(QColor(20, 60, 40));
    scene.setClock([clock] { return *clock; });
    // Two colours, crossing strokes: one stroke's ink over another's.
    const QList<QColor> colours = {Qt::white, QColor(255, 80, 40, 200)};
    for (int s = 0; s < 4; ++s) {
        scene.setToolPen(QPen(colours[s % 2], 3 + 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPointF last(60 + 40 * s, 80 + 70 * s);
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMousePress, last, last);
        for (int i = 1; i <= 12; ++i) {
            *clock += 25;
            const QPointF p(60 + 40 * s + 37.3 * i,
                            80 + 70 * s + 25 * std::sin(i * 0.7 + s) + (s % 2 ? 9 * i : -4 * i));
            boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseMove, p, last);
            last = p;
        }
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseRelease, last, last);
    }
}

std::unique_ptr<BoardScene> TestBoardInkCache::reopen(BoardScene &scene)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("21010301.xml"));
    SceneState written;
    collectSceneState(&scene, &written);
    if (!writeSceneStateFile(&written, path))
        return nullptr;
    SceneState read;
    if (!readSceneStateFile(path, &read))
        return nullptr;
    auto reopened = std::make_unique<BoardScene>();
    reopened->applySceneState(&read);
    reopened->setBackgroundBrush(scene.backgroundBrush());
    return reopened;
}

QList<PathItemGroup *> TestBoardInkCache::groups(BoardScene &scene)
{
    QList<PathItemGroup *> list;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (item->type() == PathItemGroupType)
            list.append(static_cast<PathItemGroup *>(item));
    }
    return list;
}

QImage TestBoardInkCache::paintView(QGraphicsView &view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view.viewport()->render(&image);
    return image;
}

void TestBoardInkCache::setUpView(QGraphicsView &view, const QSize &size)
{
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    view.resize(size);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
}

void TestBoardInkCache::viewPixelsMatchDirectPainting_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("reopened");
    const QList<QPair<const char *, const char *>> changes = {{"finished", "none"},
                                                              {"segments erased", "erase"},
                                                              {"segments recoloured and widened", "pen"},
                                                              {"zoomed", "zoom"},
                                                              {"panned by a fraction", "pan"}};
    for (const auto &c : changes) {
        QTest::newRow(c.first) << c.second << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, page reopened").arg(QLatin1String(c.first)))) << c.second << true;
    }
}

// The pixmap is blended once instead of each line: channels may differ by rounding only.
// A page read from its file paints its strokes as the page they were drawn on.
void TestBoardInkCache::viewPixelsMatchDirectPainting()
{
    QFETCH(QString, change);
    QFETCH(bool, reopened);
    qint64 clock = 0;
    BoardScene drawn;
    drawStrokes(drawn, &clock);
    std::unique_ptr<BoardScene> read;
    if (reopened) {
        read = reopen(drawn);
        QVERIFY(read);
    }
    BoardScene &scene = reopened ? *read : drawn;
    QGraphicsView view(&scene);
    setUpView(view, QSize(800, 500));
    const QList<PathItemGroup *> strokes = groups(scene);
    QCOMPARE(strokes.size(), 4);
    for (PathItemGroup *g : strokes) {
        QVERIFY(g->isInkCached());
        // The tail stays the stroke's last child, above its segments.
        QCOMPARE(g->childItems().last()->type(), int(SharpLineItemType));
    }
    paintView(view);
    paintView(view);
    if (change == QLatin1String("pen")) {
        for (PathItemGroup *g : strokes) {
            auto *segment = static_cast<SingleCurvePathItem *>(g->childItems().value(1));
            QCOMPARE(segment->type(), int(SingleCurvePathItemType));
            QPen pen = segment->pen();
            pen.setColor(QColor(60, 160, 255));
            pen.setWidthF(pen.widthF() + 6);
            segment->setPen(pen);
        }
    } else if (change == QLatin1String("erase")) {
        // What the eraser does: segments leave their groups and the scene.
        for (PathItemGroup *g : strokes) {
            QGraphicsItem *segment = g->childItems().value(2);
            QCOMPARE(segment->type(), int(SingleCurvePathItemType));
            scene.removeItem(segment);
            delete segment;
        }
    } else if (change == QLatin1String("zoom")) {
        view.setTransform(QTransform::fromScale(1.7, 1.7));
        paintView(view); // a new zoom is painted directly first
        for (PathItemGroup *g : strokes)
            QVERIFY(!g->lastPaintFromCache());
    } else if (change == QLatin1String("pan")) {
        view.setTransform(QTransform::fromTranslate(-13.25, -7.5));
    }
    const QImage cached = paintView(view);
    for (PathItemGroup *g : strokes)
        QVERIFY(g->lastPaintFromCache());
    for (PathItemGroup *g : strokes)
        g->setInkCached(false);
    const QImage direct = paintView(view);
    for (PathItemGroup *g : strokes)
        QVERIFY(!g->lastPaintFromCache());
    QVERIFY(direct != QImage(direct.size(), direct.format()));
    QVERIFY2(largestDifference(cached, direct) <= 2, qPrintable(QString::number(largestDifference(cached, direct))));
    // And the page with ink differs from the page without it: the comparison sees ink.
    for (PathItemGroup *g : strokes)
        g->setVisible(false);
    QVERIFY(largestDifference(paintView(view), direct) > 100);
}

// Saves and the map render the scene without a view: children paint themselves, pixel for pixel.
void TestBoardInkCache::sceneRenderIsUnchanged()
{
    qint64 clock = 0;
    BoardScene scene;
    drawStrokes(scene, &clock);
    QGraphicsView view(&scene);
    view.resize(800, 500);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    paintView(view);
    paintView(view);
    const QList<PathItemGroup *> strokes = groups(scene);
    QVERIFY(strokes.first()->lastPaintFromCache());
    auto render = [&scene] {
        QImage image(960, 600, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(image.rect()), scene.sceneRect(), Qt::KeepAspectRatio);
        return image;
    };
    const QImage cached = render();
    // A tail that grew after joining its group is inside the group's bounds.
    for (PathItemGroup *g : strokes) {
        for (QGraphicsItem *child : g->childItems())
            QVERIFY(g->boundingRect().contains(child->mapRectToParent(child->boundingRect())));
    }
    for (PathItemGroup *g : strokes)
        g->setInkCached(false);
    QCOMPARE(render(), cached);
}

void TestBoardInkCache::strokeInProgressPaintsLive()
{
    qint64 clock = 0;
    BoardScene scene;
    scene.setSceneRect(0, 0, 800, 500);
    scene.setClock([&clock] { return clock; });
    scene.setToolPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QGraphicsView view(&scene);
    view.resize(800, 500);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QPointF last(50, 50);
    boardtest::sendMouse(&scene, QEvent::GraphicsSceneMousePress, last, last);
    for (int i = 1; i <= 8; ++i) {
        clock += 25;
        const QPointF p(50 + 30 * i, 50 + 5 * i);
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseMove, p, last);
        last = p;
    }
    QCOMPARE(groups(scene).size(), 1);
    PathItemGroup *group = groups(scene).first();
    QVERIFY(!group->isInkCached());
    paintView(view);
    const QImage live = paintView(view);
    QVERIFY(!group->lastPaintFromCache());
    // The newest ink is on the view while the pen is down.
    const QPoint tip = view.mapFromScene(last - QPointF(2, 0));
    QVERIFY(qRed(live.pixel(tip)) > 150);
    boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseRelease, last, last);
    QVERIFY(group->isInkCached());
    paintView(view);
    paintView(view);
    QVERIFY(group->lastPaintFromCache());
}

// A crowded page saved and opened again: every stroke comes back as drawn (its segments and
// tail in one group) and the view paints each from its pixmap, the same pixels as painting
// the segments and tails one by one.
void TestBoardInkCache::reopenedPagePaintsFromCache()
{
    const int count = 5000;
    qint64 clock = 0;
    BoardScene drawn;
    drawn.setSceneRect(0, 0, 1920, 1080);
    drawn.setBackgroundBrush(QColor(20, 60, 40));
    drawn.setClock([&clock] { return clock; });
    QRandomGenerator rng(11);
    const QList<QColor> colours = {Qt::white, QColor(255, 80, 40), QColor(250, 220, 60, 180)};
    for (int s = 0; s < count; ++s) {
        drawn.setToolPen(QPen(colours[s % 3], 2 + s % 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPointF p(rng.bounded(1800.0) + 20, rng.bounded(1000.0) + 20);
        boardtest::sendMouse(&drawn, QEvent::GraphicsSceneMousePress, p, p);
        for (int i = 0; i < 7; ++i) {
            clock += 25;
            const QPointF next = p + QPointF(rng.bounded(12.0) + 4, rng.bounded(10.0) - 5);
            boardtest::sendMouse(&drawn, QEvent::GraphicsSceneMouseMove, next, p);
            p = next;
        }
        boardtest::sendMouse(&drawn, QEvent::GraphicsSceneMouseRelease, p, p);
    }
    std::unique_ptr<BoardScene> read = reopen(drawn);
    QVERIFY(read);

    for (BoardScene *scene : {&drawn, read.get()}) {
        const QList<PathItemGroup *> strokes = groups(*scene);
        QCOMPARE(strokes.size(), count);
        int tails = 0;
        for (QGraphicsItem *item : scene->items()) {
            if (item->type() == SharpLineItemType) {
                QCOMPARE(item->parentItem() ? item->parentItem()->type() : 0, int(PathItemGroupType));
                ++tails;
            }
        }
        QCOMPARE(tails, count);
        for (PathItemGroup *g : strokes) {
            QVERIFY(g->isInkCached());
            QCOMPARE(g->childItems().size(), 6);
        }
    }

    // Ink over ink: each blend of the translucent strokes rounds, a few levels in all.
    for (BoardScene *scene : {&drawn, read.get()}) {
        QGraphicsView view(scene);
        setUpView(view, QSize(960, 540));
        view.setTransform(QTransform::fromScale(0.5, 0.5));
        paintView(view);
        const QImage cached = paintView(view);
        const QList<PathItemGroup *> strokes = groups(*scene);
        for (PathItemGroup *g : strokes)
            QVERIFY(g->lastPaintFromCache());
        for (PathItemGroup *g : strokes)
            g->setInkCached(false);
        const QImage direct = paintView(view);
        const int worst = largestDifference(cached, direct);
        QVERIFY2(worst <= 6, qPrintable(QString::number(worst)));
    }
}

QTEST_MAIN(TestBoardInkCache)
#include "test_boardinkcache.moc"
