#include "SingleCurvePathItem.h"

#include "PathItemGroup.h"

#include <QPainter>

SingleCurvePathItem::SingleCurvePathItem(QGraphicsItem *parent)
    : BasicDrawingItem(parent)
{}

SingleCurvePathItem::SingleCurvePathItem(const QPointF &control, const QPointF &start, const QPointF &end,
                                         QGraphicsItem *parent)
    : BasicDrawingItem(parent)
{
    setQuadCurve(control, start, end);
}

SingleCurvePathItem::~SingleCurvePathItem() = default;

void SingleCurvePathItem::setQuadCurve(const QPointF &control, const QPointF &start, const QPointF &end)
{
    prepareGeometryChange();
    m_start = start;
    m_end = end;
    m_control = control;
    // Started at its first point: a path made empty and then moved holds room for 16 elements.
    QPainterPath path(start);
    path.quadTo(control, end);
    m_path = path;
    m_pathBounds = path.boundingRect();
    update();
    PathItemGroup::childInkChanged(this);
}

QRectF SingleCurvePathItem::boundingRect() const
{
    const qreal h = halfWidth();
    return m_pathBounds.adjusted(-h, -h, h, h);
}

void SingleCurvePathItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    if (PathItemGroup::inkDrawnByGroup(this, painter, widget))
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(scaledPen());
    painter->drawPath(m_path);
}
