#pragma once

#include "BasicResizeableDrawingItem.h"
#include "BoardItemType.h"

#include <QLineF>

// A straight line (solid or dashed by its pen) with two end handles and a middle handle
// that moves it.
class ResizeableLineItem : public BasicResizeableDrawingItem
{
    Q_OBJECT
public:
    enum DragMode { DragP1 = 0, DragP2 = 1, DragMove = 2, DragElsewhere = 3, DragIdle = 4 };

    explicit ResizeableLineItem(const QLineF &line = QLineF(), QGraphicsItem *parent = nullptr);
    ~ResizeableLineItem() override;

    void setLine(const QLineF &line);
    QLineF line() const { return m_line; }
    QRectF p1HandleRect() const { return p1Handle; }
    QRectF p2HandleRect() const { return p2Handle; }
    QRectF moveHandleRect() const { return moveHandle; }
    QRectF deleteButtonRect() const { return deleteRect; }
    int currentDragMode() const { return dragMode; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ResizeableLineItemType; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF spanRect() const;

    QLineF m_line;
    QRectF p1Handle;
    QRectF p2Handle;
    QRectF moveHandle;
};
