#include "BasicDrawingItem.h"

#include "PathItemGroup.h"

BasicDrawingItem::BasicDrawingItem(QGraphicsItem *parent)
    : BasicItem(parent)
{}

BasicDrawingItem::~BasicDrawingItem() = default;

void BasicDrawingItem::setPen(const QPen &pen)
{
    prepareGeometryChange();
    m_pen = pen;
    update();
    // A stroke's cached ink and bounds follow the new width.
    PathItemGroup::childInkChanged(this);
}

void BasicDrawingItem::setBrush(const QBrush &brush)
{
    m_brush = brush;
    update();
}
