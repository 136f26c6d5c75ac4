#include "PointItem.h"

#include <QPainter>

PointItem::PointItem(const QPointF &point, QGraphicsItem *parent)
    : BasicDrawingItem(parent)
{
    prepareGeometryChange();
    m_point = point;
    update();
}

PointItem::~PointItem() = default;

QRectF PointItem::boundingRect() const
{
    const qreal h = halfWidth();
    return QRectF(m_point.x() - h, m_point.y() - h, 2 * h, 2 * h);
}

void PointItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(scaledPen());
    painter->drawPoint(m_point);
}
