#pragma once

#include "BasicDrawingItem.h"
#include "BoardItemType.h"

#include <QLineF>
#include <QList>
#include <QVector>

// The tapering tail that follows the pen: with fewer than 3 points a polyline cut into
// about 20 pieces, with 3 or more the quadratic through the first three sampled 21 times.
// Each drawn line is 3 % thinner than the one before, never thinner than 1.5.
class SharpLineItem : public BasicDrawingItem
{
public:
    explicit SharpLineItem(QGraphicsItem *parent = nullptr);
    ~SharpLineItem() override;

    void setPoints(const QList<QPointF> &points);
    QList<QPointF> points() const { return m_points; }
    QList<QLineF> pieces() const { return m_pieces; }
    QList<QPointF> curveSamples() const { return m_curveSamples.toList(); }
    // The widths at which paint() draws its lines, in order.
    QList<qreal> lineWidths() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return SharpLineItemType; }

private:
    void rebuildPieces();
    void rebuildCurveSamples();
    QList<QLineF> drawnLines() const;

    QList<QPointF> m_points;
    QList<QLineF> m_pieces;
    QVector<QPointF> m_curveSamples;
    QRectF m_pointBounds; // spanned by the points, kept with them
};
