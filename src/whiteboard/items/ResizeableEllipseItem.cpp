#include "ResizeableEllipseItem.h"

#include <QPainter>

ResizeableEllipseItem::ResizeableEllipseItem(QGraphicsItem *parent)
    : ResizeableRectItem(parent)
{}

ResizeableEllipseItem::ResizeableEllipseItem(const QRectF &rect)
    : ResizeableRectItem(rect)
{}

ResizeableEllipseItem::~ResizeableEllipseItem() = default;

void ResizeableEllipseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(scaledPen());
    painter->drawEllipse(m_rect);
    paintDecorations(painter, option);
}
