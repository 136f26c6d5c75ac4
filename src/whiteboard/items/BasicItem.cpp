#include "BasicItem.h"

#include "ScreenGeometry.h"

#include <QPainter>

static const QColor kHandleBlue(0x24, 0x88, 0xCD);

BasicItem::BasicItem(QGraphicsItem *parent)
    : QGraphicsItem(parent)
{}

BasicItem::~BasicItem() = default;

void BasicItem::paintHandle(QPainter *painter, QRectF rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(kHandleBlue, Qt::SolidPattern));
    painter->drawEllipse(rect);
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter->drawEllipse(rect.center(), rect.width() / 3, rect.height() / 3);
    painter->restore();
}

void BasicItem::paintSelectionFrame(QPainter *painter, const QRectF &rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(kHandleBlue);
    pen.setStyle(Qt::DashLine);
    pen.setWidth(0);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
    painter->restore();
}

namespace {
// The width scaledPenOf gives a pen, without making the pen (asked for by every bounding rectangle).
qreal scaledWidth(const QPen &pen)
{
    const qreal width = pen.widthF();
    const qreal scaled = width * ScreenGeometry::primaryScreenGeometry().width() / 960.0;
    // QPen::setWidthF keeps a width that close to the new one.
    return qAbs(width - scaled) < 0.00000001f ? width : scaled;
}
} // namespace

QPen BasicItem::scaledPenOf(const QPen &pen)
{
    QPen scaled(pen);
    scaled.setWidthF(pen.widthF() * ScreenGeometry::primaryScreenGeometry().width() / 960.0);
    return scaled;
}

qreal BasicItem::halfPenWidth(const QPen &pen)
{
    if (pen.style() == Qt::NoPen)
        return 0;
    return scaledWidth(pen) / 2;
}
