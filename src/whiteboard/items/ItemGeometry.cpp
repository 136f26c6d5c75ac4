#include "ItemGeometry.h"

#include <cmath>

double ItemGeometry::vectorAngle(const QPointF &p1, const QPointF &p2)
{
    const double dx = p2.x() - p1.x();
    const double dy = p2.y() - p1.y();
    if (dx == 0 && dy == 0)
        return 0;
    if (dx == 0)
        return dy > 0 ? 180 : 0;
    if (dy == 0)
        return dx > 0 ? 90 : 270;
    const double r = std::atan(std::fabs(dx / dy)) * 180 / 3.141592653589793;
    if (dx > 0 && dy < 0)
        return r;
    if (dx > 0 && dy > 0)
        return 180 - r;
    if (dx < 0 && dy > 0)
        return 180 + r;
    return 360 - r;
}
