#include "PathLineItem.h"

#include <QPainter>

PathLineItem::PathLineItem(const QLineF &line, QGraphicsItem *parent)
    : BasicDrawingItem(parent)
{
    prepareGeometryChange();
    m_line = line;
    update();
}

PathLineItem::~PathLineItem() = default;

QRectF PathLineItem::boundingRect() const
{
    const qreal h = halfWidth();
    const QRectF r(QPointF(qMin(m_line.x1(), m_line.x2()), qMin(m_line.y1(), m_line.y2())),
                   QPointF(qMax(m_line.x1(), m_line.x2()), qMax(m_line.y1(), m_line.y2())));
    return r.adjusted(-h, -h, h, h);
}

void PathLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(scaledPen());
    painter->drawLine(m_line);
}
