#pragma once

#include "BasicResizeableItem.h"

#include <QBrush>
#include <QPen>

// A resizeable item with a pen (stored unscaled) and a brush.
class BasicResizeableDrawingItem : public BasicResizeableItem
{
    Q_OBJECT
public:
    explicit BasicResizeableDrawingItem(QGraphicsItem *parent = nullptr);
    ~BasicResizeableDrawingItem() override;

    void setPen(const QPen &pen);
    void setBrush(const QBrush &brush);
    QPen pen() const { return m_pen; }
    QBrush brush() const { return m_brush; }
    QPen scaledPen() const { return scaledPenOf(m_pen); }

protected:
    qreal halfWidth() const { return halfPenWidth(m_pen); }
    // Handles that sit outside the pen follow a new pen width.
    virtual void penChanged() {}

    QPen m_pen;
    QBrush m_brush;
};
