#pragma once

#include "BasicDrawingItem.h"
#include "BoardItemType.h"

#include <QPainterPath>

// One quadratic segment of a pen stroke.
class SingleCurvePathItem : public BasicDrawingItem
{
public:
    explicit SingleCurvePathItem(QGraphicsItem *parent = nullptr);
    SingleCurvePathItem(const QPointF &control, const QPointF &start, const QPointF &end,
                        QGraphicsItem *parent = nullptr);
    ~SingleCurvePathItem() override;

    void setQuadCurve(const QPointF &control, const QPointF &start, const QPointF &end);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return SingleCurvePathItemType; }

    QPointF start() const { return m_start; }
    QPointF end() const { return m_end; }
    QPointF control() const { return m_control; }
    QPainterPath path() const { return m_path; }

private:
    QPointF m_start;
    QPointF m_end;
    QPointF m_control;
    QPainterPath m_path;
    QRectF m_pathBounds; // the path's bounds, kept with the path (asked for often)
};
