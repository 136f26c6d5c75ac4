#pragma once

#include "BasicResizeableDrawingItem.h"
#include "BoardItemType.h"

// A rectangle with eight resize handles, a rotate handle above and a delete button below.
// Base of the ellipse and of the picture items.
class ResizeableRectItem : public BasicResizeableDrawingItem
{
    Q_OBJECT
public:
    enum DragMode {
        DragIdle = 0,
        DragLeft = 1,
        DragRight = 2,
        DragTop = 3,
        DragBottom = 4,
        DragTopLeft = 5,
        DragTopRight = 6,
        DragBottomLeft = 7,
        DragBottomRight = 8,
        DragRotate = 9,
        DragMove = 10
    };
    // Handle indexes, in the order of painting.
    enum Handle { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Rotate, HandleCount };

    explicit ResizeableRectItem(QGraphicsItem *parent = nullptr);
    explicit ResizeableRectItem(const QRectF &rect);
    ~ResizeableRectItem() override;

    void setRect(const QRectF &rect);
    QRectF rect() const { return m_rect; }
    QRectF handleRect(Handle handle) const { return m_handles[handle]; }
    QRectF deleteButtonRect() const { return deleteRect; }
    QPointF anchorPoint() const { return anchor; }
    int currentDragMode() const { return dragMode; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ResizeableRectItemType; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void penChanged() override { updateHandles(); }

    void paintDecorations(QPainter *painter, const QStyleOptionGraphicsItem *option) const;

    QRectF m_rect;
    double rotateHandleGap = 30.0;
    QPointF anchor;

private:
    void updateHandles();
    void rotateTo(const QPointF &scenePoint);

    QRectF m_handles[HandleCount];
};
