#pragma once

#include "BasicItem.h"

// The grey disc under a finger that erases.
class EraserItem : public BasicItem
{
public:
    explicit EraserItem(QGraphicsItem *parent = nullptr);
    ~EraserItem() override;

    void setRect(const QRectF &rect);
    QRectF rect() const { return m_rect; }

    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    int touchId = -1;

private:
    QRectF m_rect;
};
