#pragma once

#include <QPointF>

// Angles of the shapes' handles.
class ItemGeometry
{
public:
    ItemGeometry() = delete;

    // The clockwise angle in degrees from straight up at p1 to p2 (0 when they coincide).
    static double vectorAngle(const QPointF &p1, const QPointF &p2);
};
