#pragma once

#include "ResizeableRectItem.h"

// The ellipse inscribed in a resizeable rectangle.
class ResizeableEllipseItem : public ResizeableRectItem
{
    Q_OBJECT
public:
    explicit ResizeableEllipseItem(QGraphicsItem *parent = nullptr);
    explicit ResizeableEllipseItem(const QRectF &rect);
    ~ResizeableEllipseItem() override;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ResizeableEllipseItemType; }
};
