#include "BasicDrawingItem.h"

BasicDrawingItem::BasicDrawingItem(QGraphicsItem *parent)
    : BasicItem(parent)
{
}

BasicDrawingItem::~BasicDrawingItem() = default;

void BasicDrawingItem::setPen(const QPen &pen)
{
    prepareGeometryChange();
    m_pen = pen;
    update();
}

void BasicDrawingItem::setBrush(const QBrush &brush)
{
    m_brush = brush;
    update();
}
