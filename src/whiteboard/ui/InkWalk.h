#pragma once

#include <QRect>
#include <QTransform>
#include <QVector>

class QGraphicsScene;

// Where a view whose ink layer draws the finished ink must still walk the scene's items: around
// the top-level items the layer does not hold (shapes, pictures, strokes being drawn, ink over
// other items), as a few rectangles of the viewport that do not meet. An item the view paints
// lies inside one of them, so each can be painted on its own.
class InkWalk
{
public:
    // More items outside the layer than this: the view walks the whole frame.
    static constexpr int MaxItems = 256;
    // More rectangles than this become their bounding rectangle.
    static constexpr int MaxRects = 8;
    // Device pixels around an item's bounds for antialiasing.
    static constexpr int Margin = 3;

    // The rectangles within area (viewport pixels) at the view's transform; false when too many
    // items lie outside the layer.
    static bool rects(QGraphicsScene *scene, const QTransform &viewTransform, const QRect &area, QVector<QRect> *out);
    // Rectangles that meet become their bounding rectangle, until none meet.
    static QVector<QRect> merged(QVector<QRect> rects);
};
