// Finished strokes painted from their pixmaps: the same pixels as painting each segment and
// tail, on a view (also after erasing, zooming and panning) and in scene renders for saves.
#include "BoardItemType.h"
#include "BoardScene.h"
#include "BoardTestHelpers.h"
#include "ScreenGeometry.h"
#include "PathItemGroup.h"
#include "SingleCurvePathItem.h"

#include <QGraphicsView>
#include <QtTest>

class TestBoardInkCache : public QObject
{
    Q_OBJECT

private slots:
    void init() { ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 960, 540)); }
    void cleanupTestCase() { ScreenGeometry::setScreenGeometryOverride(QRect()); }
    void viewPixelsMatchDirectPainting_data();
    void viewPixelsMatchDirectPainting();
    void sceneRenderIsUnchanged();
    void strokeInProgressPaintsLive();

private:
    static void drawStrokes(BoardScene &scene, qint64 *clock);
    static QList<PathItemGroup *> groups(BoardScene &scene);
    static QImage paintView(QGraphicsView &view);
    static int largestDifference(const QImage &a, const QImage &b);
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
            const QPointF p(60 + 40 * s + 37.3 * i, 80 + 70 * s + 25 * std::sin(i * 0.7 + s) + (s % 2 ? 9 * i : -4 * i));
            boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseMove, p, last);
            last = p;
        }
        boardtest::sendMouse(&scene, QEvent::GraphicsSceneMouseRelease, last, last);
    }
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

int TestBoardInkCache::largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = qMax(worst, qAbs(qRed(pa[x]) - qRed(pb[x])));
            worst = qMax(worst, qAbs(qGreen(pa[x]) - qGreen(pb[x])));
            worst = qMax(worst, qAbs(qBlue(pa[x]) - qBlue(pb[x])));
            worst = qMax(worst, qAbs(qAlpha(pa[x]) - qAlpha(pb[x])));
        }
    }
    return worst;
}

void TestBoardInkCache::viewPixelsMatchDirectPainting_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("finished") << "none";
    QTest::newRow("segments erased") << "erase";
    QTest::newRow("zoomed") << "zoom";
    QTest::newRow("panned by a fraction") << "pan";
}

// The pixmap is blended once instead of each line: channels may differ by rounding only.
void TestBoardInkCache::viewPixelsMatchDirectPainting()
{
    QFETCH(QString, change);
    qint64 clock = 0;
    BoardScene scene;
    drawStrokes(scene, &clock);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    view.resize(800, 500);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    const QList<PathItemGroup *> strokes = groups(scene);
    QCOMPARE(strokes.size(), 4);
    for (PathItemGroup *g : strokes)
        QVERIFY(g->isInkCached());
    paintView(view);
    paintView(view);
    if (change == QLatin1String("erase")) {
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

QTEST_MAIN(TestBoardInkCache)
#include "test_boardinkcache.moc"
