#pragma once

#include "BasicResizeableDrawingItem.h"
#include "BoardItemType.h"

#include <QPainterPath>

// A filled triangle with a handle on each corner; pressed elsewhere it moves.
class ResizeableTriangleItem : public BasicResizeableDrawingItem
{
    Q_OBJECT
public:
    enum DragMode { DragP1 = 0, DragP2 = 1, DragP3 = 2, DragMove = 3, DragIdle = 4 };

    ResizeableTriangleItem(const QPointF &p1, const QPointF &p2, const QPointF &p3);
    ~ResizeableTriangleItem() override;

    void setPoints(const QPointF &p1, const QPointF &p2, const QPointF &p3);
    QPointF point1() const { return p1; }
    QPointF point2() const { return p2; }
    QPointF point3() const { return p3; }
    QRectF deleteButtonRect() const { return deleteRect; }
    QRectF handleRect(int corner) const { return corner == 0 ? p1Handle : corner == 1 ? p2Handle : p3Handle; }
    int currentDragMode() const { return dragMode; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ResizeableTriangleItemType; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void updatePath();

    QPointF p1;
    QPointF p2;
    QPointF p3;
    QPainterPath path;
    QRectF p1Handle;
    QRectF p2Handle;
    QRectF p3Handle;
};
