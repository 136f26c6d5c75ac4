// Ink costs: 100,000 touch points of ten fingers through a page in ten-point input (median
// cost per point), and a full repaint of a 1920x1080 view over a page of 5,000 strokes
// (finished strokes painted from their cached pixmaps; the first frames after a zoom too),
// drawn and after the page was saved and opened again.
#include "BoardItemType.h"
#include "BoardScene.h"
#include "ScreenGeometry.h"
#include "PathItemGroup.h"
#include "SceneState.h"
#include "SceneStateCollector.h"
#include "SceneStateFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <vector>

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

static double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(v.size() * q))];
}

static void mouse(BoardScene *scene, QEvent::Type type, const QPointF &p, const QPointF &last)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(p);
    e.setLastScenePos(last);
    e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(scene, &e);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    qint64 clock = 0;

    // 1. Ten fingers, 10,000 touch events of ten moved points; every finger lifts and lands
    //    again every 50 events, so strokes are finished and grouped along the way.
    BoardScene page;
    page.setSceneRect(0, 0, 5760, 3240);
    page.setToolPen(pen);
    page.setInputMode(BoardScene::MultiTouchInput);
    page.setMultiPenMode(BoardScene::TenPointTouch);
    page.setClock([&clock] { return clock; });
    QTouchDevice *device = QTest::createTouchDevice();
    QRandomGenerator rng(7);
    const int fingers = 10;
    const int events = 10000;
    std::vector<double> perPointUs;
    perPointUs.reserve(events);
    QPointF pos[fingers];
    auto sendTouch = [&](QEvent::Type type, Qt::TouchPointState state) {
        QList<QTouchEvent::TouchPoint> points;
        for (int f = 0; f < fingers; ++f) {
            QTouchEvent::TouchPoint tp(f);
            tp.setState(state);
            const QPointF last = pos[f];
            if (state == Qt::TouchPointMoved)
                pos[f] += QPointF(rng.bounded(8.0) + 3, rng.bounded(6.0) - 3);
            tp.setScenePos(pos[f]);
            tp.setLastScenePos(last);
            tp.setPos(pos[f]);
            tp.setLastPos(last);
            points.append(tp);
        }
        QTouchEvent e(type, device, Qt::NoModifier, state, points);
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(&page, &e);
        return t.nsecsElapsed() / 1000.0;
    };
    for (int e = 0; e < events; ++e) {
        if (e % 50 == 0) {
            for (int f = 0; f < fingers; ++f)
                pos[f] = QPointF(rng.bounded(5000.0), 200 + 300 * f + rng.bounded(50.0));
            sendTouch(QEvent::TouchBegin, Qt::TouchPointPressed);
        }
        clock += 25;
        perPointUs.push_back(sendTouch(QEvent::TouchUpdate, Qt::TouchPointMoved) / fingers);
        if (e % 50 == 49)
            sendTouch(QEvent::TouchEnd, Qt::TouchPointReleased);
        // The event loop runs between touch events, as in the program (the scene index
        // catches up there).
        QCoreApplication::processEvents();
    }

    // 2. A 1920x1080 view over a page of 5,000 mouse strokes (5 segments and a tail each).
    BoardScene crowded;
    crowded.setSceneRect(0, 0, 1920, 1080);
    crowded.setToolPen(pen);
    crowded.setClock([&clock] { return clock; });
    for (int s = 0; s < 5000; ++s) {
        QPointF p(rng.bounded(1800.0) + 20, rng.bounded(1000.0) + 20);
        mouse(&crowded, QEvent::GraphicsSceneMousePress, p, p);
        for (int i = 0; i < 7; ++i) {
            clock += 25;
            const QPointF next = p + QPointF(rng.bounded(12.0) + 4, rng.bounded(10.0) - 5);
            mouse(&crowded, QEvent::GraphicsSceneMouseMove, next, p);
            p = next;
        }
        mouse(&crowded, QEvent::GraphicsSceneMouseRelease, p, p);
        QCoreApplication::processEvents();
    }
    QGraphicsView view(&crowded);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1920, 1080);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // The paint-event path of the viewport, as the screen gets it. Then the same with
    // kinds of ink hidden, to show where the time goes.
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    auto repaint = [&](int rounds) {
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            view.viewport()->render(&frame);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        return ms;
    };
    auto hide = [&](const QList<int> &types) {
        for (QGraphicsItem *item : crowded.items())
            item->setVisible(!types.contains(item->type()));
    };
    const std::vector<double> repaintMs = repaint(12);
    // Finished strokes are painted from one pixmap per stroke: their bytes at this zoom.
    qint64 inkBytes = 0;
    int cachedGroups = 0;
    for (QGraphicsItem *item : crowded.items()) {
        if (item->type() == PathItemGroupType && static_cast<PathItemGroup *>(item)->isInkCached()) {
            const QRect r = view.viewportTransform().mapRect(item->sceneBoundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
            inkBytes += qint64(r.width()) * r.height() * 4;
            ++cachedGroups;
        }
    }
    // A zoom step: the first frame at the new zoom is painted directly, the second renders
    // the pixmaps, the third is drawn from them.
    view.scale(1.25, 1.25);
    const std::vector<double> zoomMs = repaint(3);
    view.resetTransform();
    repaint(2);
    // 3. The same page written to its file and opened again.
    BoardScene reopened;
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("21010301.xml"));
        SceneState written;
        collectSceneState(&crowded, &written);
        SceneState read;
        if (!writeSceneStateFile(&written, path) || !readSceneStateFile(path, &read))
            return 1;
        reopened.applySceneState(&read);
    }
    view.setScene(&reopened);
    repaint(2);
    const std::vector<double> reopenedMs = repaint(12);
    int reopenedCached = 0;
    for (QGraphicsItem *item : reopened.items()) {
        if (item->type() == PathItemGroupType && static_cast<PathItemGroup *>(item)->lastPaintFromCache())
            ++reopenedCached;
    }
    view.setScene(&crowded);
    repaint(2);
    hide({SharpLineItemType});
    const std::vector<double> noTailsMs = repaint(12);
    hide({SharpLineItemType, SingleCurvePathItemType, PointItemType, PathItemGroupType});
    const std::vector<double> noInkMs = repaint(12);

    std::printf("Ink through the page\n");
    std::printf("%-44s %10s %10s %10s\n", "measure", "median", "p95", "target");
    std::printf("%-44s %8.2fus %8.2fus %10s\n", "touch point, 10 fingers, 100,000 points", median(perPointUs),
                percentile(perPointUs, 0.95), "< 20us");
    std::printf("%-44s %8.2fms %8.2fms %10s\n", "repaint 1920x1080 view, 5,000 strokes", median(repaintMs),
                percentile(repaintMs, 0.95), "< 16ms");
    std::printf("%-44s %8.2fms %8.2fms %10s\n", "  the same, page saved and opened again", median(reopenedMs),
                percentile(reopenedMs, 0.95), "< 16ms");
    std::printf("%-44s %8.2fms %8.2fms %10s\n", "  the same, tails hidden", median(noTailsMs), percentile(noTailsMs, 0.95), "-");
    std::printf("%-44s %8.2fms %8.2fms %10s\n", "  the same, all ink hidden (item walk only)", median(noInkMs),
                percentile(noInkMs, 0.95), "-");
    std::printf("%-44s %8.2fms %8.2fms %8.2fms\n", "zoom step: 1st, 2nd, 3rd repaint", zoomMs[0], zoomMs[1], zoomMs[2]);
    std::printf("cached strokes: %d, their pixmaps at zoom 1: %.1f MB (cache limit %d MB)\n", cachedGroups,
                inkBytes / 1048576.0, PathItemGroup::inkCacheLimitKb() / 1024);
    std::printf("strokes of the reopened page painted from their pixmaps: %d\n", reopenedCached);
    std::printf("items on the ten-finger page: %d, on the crowded page: %d\n", page.items().size(), crowded.items().size());
    const bool ok = median(perPointUs) < 20 && median(repaintMs) < 16 && median(reopenedMs) < 16;
    std::printf("%s\n", ok ? "within targets" : "OVER TARGET");
    return ok ? 0 : 2;
}
