#pragma once

#include "BasicDrawingItem.h"
#include "BoardItemType.h"

// The dot where a stroke began.
class PointItem : public BasicDrawingItem
{
public:
    explicit PointItem(const QPointF &point = QPointF(), QGraphicsItem *parent = nullptr);
    ~PointItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return PointItemType; }

    QPointF point() const { return m_point; }

private:
    QPointF m_point;
};
