#include "EraserItem.h"

#include <QPainter>

EraserItem::EraserItem(QGraphicsItem *parent)
    : BasicItem(parent)
{}

EraserItem::~EraserItem() = default;

void EraserItem::setRect(const QRectF &rect)
{
    prepareGeometryChange();
    m_rect = rect;
    update();
}

void EraserItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::gray, Qt::SolidPattern));
    painter->drawEllipse(m_rect);
}
