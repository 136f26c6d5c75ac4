#include "ResizeableTriangleItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

ResizeableTriangleItem::ResizeableTriangleItem(const QPointF &a, const QPointF &b, const QPointF &c)
    : BasicResizeableDrawingItem(nullptr)
    , p1(a)
    , p2(b)
    , p3(c)
{
    p1Handle = p2Handle = p3Handle = QRectF(0, 0, handleSize, handleSize);
    dragMode = DragIdle;
    updatePath();
}

ResizeableTriangleItem::~ResizeableTriangleItem() = default;

void ResizeableTriangleItem::setPoints(const QPointF &a, const QPointF &b, const QPointF &c)
{
    prepareGeometryChange();
    p1 = a;
    p2 = b;
    p3 = c;
    updatePath();
    update();
}

void ResizeableTriangleItem::updatePath()
{
    p1Handle = centredRect(p1, handleSize);
    p2Handle = centredRect(p2, handleSize);
    p3Handle = centredRect(p3, handleSize);
    QPainterPath outline;
    outline.moveTo(p1);
    outline.lineTo(p2);
    outline.lineTo(p3);
    outline.lineTo(p1);
    outline.closeSubpath();
    path = outline;
    const QRectF r = path.boundingRect();
    deleteRect = centredRect(QPointF(r.center().x(), r.bottom() + (deleteSize + handleSize) / 2), deleteSize);
}

QRectF ResizeableTriangleItem::boundingRect() const
{
    const qreal m = 15 + halfWidth();
    return path.boundingRect().adjusted(-m, -m, m, deleteSize + m);
}

void ResizeableTriangleItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(scaledPen());
    painter->setBrush(m_brush);
    painter->drawPath(path);
    if (!showsDecorations(option))
        return;
    const qreal h = halfWidth();
    paintSelectionFrame(painter, path.boundingRect().adjusted(-h, -h, h, h));
    paintHandle(painter, p1Handle);
    paintHandle(painter, p2Handle);
    paintHandle(painter, p3Handle);
    paintDeleteButton(painter);
}

void ResizeableTriangleItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isSelected()) {
        isPressed = true;
        const QPointF p = event->pos();
        if (p1Handle.contains(p))
            dragMode = DragP1;
        else if (p2Handle.contains(p))
            dragMode = DragP2;
        else if (p3Handle.contains(p))
            dragMode = DragP3;
        else if (deleteRect.contains(p))
            deleteFromScene();
        else
            dragMode = DragMove;
    }
    QGraphicsItem::mousePressEvent(event);
}

void ResizeableTriangleItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!isPressed || !isSelected())
        return;
    const QPointF d = event->pos() - event->lastPos();
    if (dragMode == DragMove) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    if (dragMode < DragP1 || dragMode > DragP3)
        return;
    prepareGeometryChange();
    if (dragMode == DragP1)
        p1 += d;
    else if (dragMode == DragP2)
        p2 += d;
    else
        p3 += d;
    updatePath();
    update();
}

void ResizeableTriangleItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    endDrag(event, DragIdle);
}
