#include "BasicResizeableDrawingItem.h"

BasicResizeableDrawingItem::BasicResizeableDrawingItem(QGraphicsItem *parent)
    : BasicResizeableItem(parent)
{}

BasicResizeableDrawingItem::~BasicResizeableDrawingItem() = default;

void BasicResizeableDrawingItem::setPen(const QPen &pen)
{
    prepareGeometryChange();
    m_pen = pen;
    penChanged();
    update();
}

void BasicResizeableDrawingItem::setBrush(const QBrush &brush)
{
    m_brush = brush;
    update();
}
