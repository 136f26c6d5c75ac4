#pragma once

#include "BasicItem.h"

#include <QBrush>
#include <QPen>

// A board item with a pen and a brush.
class BasicDrawingItem : public BasicItem
{
public:
    explicit BasicDrawingItem(QGraphicsItem *parent = nullptr);
    ~BasicDrawingItem() override;

    void setPen(const QPen &pen);
    void setBrush(const QBrush &brush);
    QPen pen() const { return m_pen; }
    QBrush brush() const { return m_brush; }
    QPen scaledPen() const { return scaledPenOf(m_pen); }

protected:
    qreal halfWidth() const { return halfPenWidth(m_pen); }

    QPen m_pen;
    QBrush m_brush;
};
