// Ink costs: 100,000 touch points of ten fingers through a page in ten-point input (median
// cost per point), and the frames of a 1920x1080 view over a page of 5,000 strokes: a full
// repaint, a pan step, a zoom step and the frame after a new stroke ends, in one run: without
// the layer (the view walks every item; finished strokes paint from one cached pixmap each),
// with the layer in one pass (tiles, but the view still walks every item and skips the
// layered ones) and with the layer in two passes (the view walks only around the items the
// layer does not hold). --layer-only measures the last alone (for profiling).
#include "BenchPage.h"
#include "BoardItemType.h"
#include "BoardScene.h"
#include "FinishedInk.h"
#include "InkLayer.h"
#include "InkWalk.h"
#include "PathItemGroup.h"
#include "SceneState.h"
#include "SceneStateCollector.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
    QVector<QPointF> pos(fingers);
    auto sendTouch = [&](QEvent::Type type, Qt::TouchPointState state) {
        const QVector<QPointF> last = pos;
        if (state == Qt::TouchPointMoved) {
            for (QPointF &p : pos)
                p += QPointF(rng.bounded(8.0) + 3, rng.bounded(6.0) - 3);
        }
        QTouchEvent e = fingersEvent(device, type, state, pos, last);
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
    auto drawStroke = [&](QPointF p) {
        mouse(&crowded, QEvent::GraphicsSceneMousePress, p, p);
        for (int i = 0; i < 7; ++i) {
            clock += 25;
            const QPointF next = p + QPointF(rng.bounded(12.0) + 4, rng.bounded(10.0) - 5);
            mouse(&crowded, QEvent::GraphicsSceneMouseMove, next, p);
            p = next;
        }
        mouse(&crowded, QEvent::GraphicsSceneMouseRelease, p, p);
    };
    for (int s = 0; s < 5000; ++s) {
        drawStroke(QPointF(rng.bounded(1800.0) + 20, rng.bounded(1000.0) + 20));
        QCoreApplication::processEvents();
    }
    // As the board view: antialiased, no frame, no scroll bars, no anchor.
    QGraphicsView view(&crowded);
    view.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setTransformationAnchor(QGraphicsView::NoAnchor);
    view.resize(1920, 1080);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QCoreApplication::processEvents();
    // The paint-event path of the viewport, as the screen gets it.
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        QElapsedTimer t;
        t.start();
        view.viewport()->render(&frame);
        return t.nsecsElapsed() / 1e6;
    };
    auto repaint = [&](int rounds) {
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r)
            ms.push_back(paint());
        return ms;
    };
    InkLayer *layer = nullptr;
    // The event loop runs between frames (tiles are rendered there, a few per pass).
    auto idle = [&] {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents();
        } while (layer && layer->isEnabled() && !layer->isSettled() && t.elapsed() < 20000);
        if (layer)
            paint();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return t.nsecsElapsed() / 1e6;
    };

    struct Frames
    {
        std::vector<double> full, pan, zoom, stroke, drawing;
        double zoomSettleMs = 0;
    };
    auto measure = [&](Frames &f) {
        view.resetTransform();
        repaint(2);
        idle();
        f.full = repaint(30);
        // Pan steps by fractions of a pixel, back and forth, the event loop between them.
        for (int i = 0; i < 20; ++i) {
            const double d = (i % 2 ? -1 : 1) * (6.37 + i % 7);
            view.translate(d, d * 0.6);
            f.pan.push_back(paint());
            QCoreApplication::processEvents();
        }
        view.resetTransform();
        idle();
        // Zoom steps of a pinch: a new zoom every frame.
        for (int i = 0; i < 16; ++i) {
            const double step = i < 8 ? 1.1 : 1 / 1.1;
            view.scale(step, step);
            f.zoom.push_back(paint());
            QCoreApplication::processEvents();
        }
        f.zoomSettleMs = idle();
        view.resetTransform();
        idle();
        // A stroke ends, then the next frame.
        for (int i = 0; i < 16; ++i) {
            drawStroke(QPointF(rng.bounded(1800.0) + 20, rng.bounded(1000.0) + 20));
            f.stroke.push_back(paint());
            QCoreApplication::processEvents();
        }
        // A stroke being drawn: the frame after each move.
        QPointF p(300 + rng.bounded(1000.0), 200 + rng.bounded(600.0));
        mouse(&crowded, QEvent::GraphicsSceneMousePress, p, p);
        for (int i = 0; i < 24; ++i) {
            clock += 25;
            const QPointF next = p + QPointF(rng.bounded(12.0) + 4, rng.bounded(10.0) - 5);
            mouse(&crowded, QEvent::GraphicsSceneMouseMove, next, p);
            p = next;
            f.drawing.push_back(paint());
            QCoreApplication::processEvents();
        }
        mouse(&crowded, QEvent::GraphicsSceneMouseRelease, p, p);
        QCoreApplication::processEvents();
    };

    // --layer-only: the layer's frames alone (for profiling).
    const bool layerOnly = app.arguments().contains(QStringLiteral("--layer-only"));
    const Frames none{{0}, {0}, {0}, {0}, {0}, 0};
    Frames before = none;
    if (!layerOnly)
        measure(before);
    // The same page with the view's ink layer.
    layer = new InkLayer(&view);
    QElapsedTimer firstFrame;
    firstFrame.start();
    paint();
    const double firstFrameMs = firstFrame.nsecsElapsed() / 1e6;
    Frames onePass = none;
    if (!layerOnly) {
        layer->setSplitFrames(false);
        measure(onePass);
        layer->setSplitFrames(true);
    }
    Frames after;
    layer->resetLongestRefine();
    measure(after);
    view.resetTransform();
    idle();
    const InkLayer::Stats atOne = layer->stats();
    view.setTransform(QTransform::fromScale(10, 10));
    paint();
    idle();
    const InkLayer::Stats atTen = layer->stats();
    // The frames above and the zoom to 10 rendered their new tiles in passes of the event loop.
    const double longestRefineMs = atTen.longestRefineMs;
    const int refinedTiles = atTen.refinedTiles;
    view.resetTransform();
    idle();
    // The part of each two-pass frame that finds the items outside the layer.
    std::vector<double> walkUs;
    for (int i = 0; i < 30; ++i) {
        QVector<QRect> rects;
        QElapsedTimer t;
        t.start();
        InkWalk::rects(&crowded, view.viewportTransform(), view.viewport()->rect(), &rects);
        walkUs.push_back(t.nsecsElapsed() / 1000.0);
    }

    // 3. The same page written to its file and opened again, with the layer.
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
    QElapsedTimer reopenedFirst;
    reopenedFirst.start();
    paint();
    const double reopenedFirstMs = reopenedFirst.nsecsElapsed() / 1e6;
    idle();
    const std::vector<double> reopenedMs = repaint(30);
    auto layeredCount = [](BoardScene &scene) {
        int layered = 0;
        for (QGraphicsItem *item : scene.items()) {
            if (!item->parentItem() && FinishedInk::isLayered(item))
                ++layered;
        }
        return layered;
    };
    const int reopenedLayered = layeredCount(reopened);
    view.setScene(&crowded);

    std::printf("Ink through the page (median of each; no layer: every item walked, finished strokes from a pixmap "
                "each; one pass: tiles, every item walked; two passes: tiles, items walked only where the layer "
                "leaves any)\n");
    std::printf("%-46s %10s %10s %10s %10s\n", "measure", "no layer", "one pass", "two passes", "target");
    std::printf("%-46s %10s %10s %8.2fus %10s\n", "touch point, 10 fingers, 100,000 points", "-", "-",
                median(perPointUs), "< 20us");
    auto row = [&onePass](const char *name, const std::vector<double> &b, const std::vector<double> &a,
                          std::vector<double> Frames::*field) {
        std::printf("%-46s %8.2fms %8.2fms %8.2fms %10s\n", name, median(b), median(onePass.*field), median(a),
                    "< 16ms");
    };
    row("full repaint, 1920x1080 view, 5,000 strokes", before.full, after.full, &Frames::full);
    row("pan step (fractional), the frame after", before.pan, after.pan, &Frames::pan);
    row("zoom step (x1.1 in, then out), the frame after", before.zoom, after.zoom, &Frames::zoom);
    row("a new stroke ends, the frame after", before.stroke, after.stroke, &Frames::stroke);
    row("a stroke being drawn, the frame after a move", before.drawing, after.drawing, &Frames::drawing);
    auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("%-46s %8.2fms %8.2fms %8.2fms\n", "  worst pan frame", worst(before.pan), worst(onePass.pan),
                worst(after.pan));
    std::printf("%-46s %8.2fms %8.2fms %8.2fms\n", "  worst zoom frame", worst(before.zoom), worst(onePass.zoom),
                worst(after.zoom));
    std::printf("%-46s %8.2fms %8.2fms %8.2fms\n", "  worst stroke frame", worst(before.stroke), worst(onePass.stroke),
                worst(after.stroke));
    std::printf("%-46s %10s %10s %8.2fms\n", "  the same page saved and opened: repaint", "-", "-", median(reopenedMs));
    std::printf("%-46s %10s %10s %8.2fms\n", "  first frame of the page with the layer", "-", "-", firstFrameMs);
    std::printf("%-46s %10s %10s %8.2fms\n", "  first frame of the reopened page", "-", "-", reopenedFirstMs);
    std::printf("%-46s %10s %10s %8.2fms\n", "  zoom steps until all tiles rendered (idle)", "-", "-",
                after.zoomSettleMs);
    std::printf("%-46s %10s %10s %8.2fms (%d tiles in all)\n", "  longest pass of the event loop rendering", "-", "-",
                longestRefineMs, refinedTiles);
    std::printf("%-46s %10s %10s %8.2fus\n", "  finding the items outside the layer", "-", "-", median(walkUs));
    std::printf("ink layer memory: zoom 1: %d tiles, %.1f MB; zoom 10: %d tiles, %.1f MB\n", atOne.tiles,
                atOne.bytes / 1048576.0, atTen.tiles, atTen.bytes / 1048576.0);
    std::printf("top-level items drawn by the layer: %d of the page drawn, %d of the page reopened\n",
                layeredCount(crowded), reopenedLayered);
    std::printf("items on the ten-finger page: %d, on the crowded page: %d\n", page.items().size(),
                crowded.items().size());
    const bool ok = median(perPointUs) < 20 && median(after.full) < 16 && median(after.pan) < 16 &&
                    median(after.zoom) < 16 && median(after.stroke) < 16 && median(after.drawing) < 16 &&
                    median(reopenedMs) < 16;
    std::printf("%s\n", ok ? "within targets" : "OVER TARGET");
    return ok ? 0 : 2;
}
