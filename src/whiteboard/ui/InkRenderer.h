#pragma once

#include <QPainter>
#include <QRectF>
#include <QSet>
#include <QTransform>

class QGraphicsItem;
class QGraphicsScene;

// Paints the ink of the layer (items marked by LayeredInkEffect) as the scene's own painting
// would: each item and its children in stacking order, with their transforms and opacity,
// painted with no widget (no item draws from its own cache).
class InkRenderer
{
public:
    // The layer's ink meeting sceneRect, bottom first, through toDevice.
    static void paintLayered(QPainter *painter, QGraphicsScene *scene, const QRectF &sceneRect,
                             const QTransform &toDevice, const QSet<QGraphicsItem *> &leaveOut = {});
    // One item with its children.
    static void paintItem(QPainter *painter, QGraphicsItem *item, const QTransform &toDevice);
    // Renders a tile: the layer's ink meeting the tile's scene area (with a margin for
    // antialiasing), or a null image when there is none.
    static QImage renderTile(QGraphicsScene *scene, const QRect &tileRect, const QTransform &toTiles,
                             QPainter::RenderHints hints);
    // Ink of the layer within sceneRect (with a margin).
    static bool hasLayeredInk(QGraphicsScene *scene, const QRectF &sceneRect);
    // A scene rectangle covering the device rectangle r, grown for antialiasing.
    static QRectF sceneArea(const QRectF &deviceRect, const QTransform &toDevice);
};
