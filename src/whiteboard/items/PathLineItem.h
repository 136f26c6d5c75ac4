#pragma once

#include "BasicDrawingItem.h"
#include "BoardItemType.h"

#include <QLineF>

// A straight pen segment.
class PathLineItem : public BasicDrawingItem
{
public:
    explicit PathLineItem(const QLineF &line = QLineF(), QGraphicsItem *parent = nullptr);
    ~PathLineItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return PathLineItemType; }

    QLineF line() const { return m_line; }

private:
    QLineF m_line;
};
