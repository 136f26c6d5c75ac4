#include "ResizeableLineItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

ResizeableLineItem::ResizeableLineItem(const QLineF &line, QGraphicsItem *parent)
    : BasicResizeableDrawingItem(parent)
{
    p1Handle = p2Handle = moveHandle = QRectF(0, 0, handleSize, handleSize);
    dragMode = DragIdle;
    setLine(line);
}

ResizeableLineItem::~ResizeableLineItem() = default;

QRectF ResizeableLineItem::spanRect() const
{
    return QRectF(QPointF(qMin(m_line.x1(), m_line.x2()), qMin(m_line.y1(), m_line.y2())),
                  QPointF(qMax(m_line.x1(), m_line.x2()), qMax(m_line.y1(), m_line.y2())));
}

void ResizeableLineItem::setLine(const QLineF &line)
{
    prepareGeometryChange();
    m_line = line;
    p1Handle = centredRect(line.p1(), handleSize);
    p2Handle = centredRect(line.p2(), handleSize);
    moveHandle = centredRect((line.p1() + line.p2()) / 2, handleSize);
    const QRectF b = spanRect();
    deleteRect = centredRect(QPointF(b.center().x(), b.bottom() + 45), deleteSize);
    update();
}

QRectF ResizeableLineItem::boundingRect() const
{
    const qreal h = halfWidth();
    return spanRect().adjusted(-(45 + h), -(15 + h), 45 + h, 75 + h);
}

void ResizeableLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(scaledPen());
    painter->drawLines(&m_line, 1);
    if (!showsDecorations(option))
        return;
    const qreal h = halfWidth();
    paintSelectionFrame(painter, spanRect().adjusted(-h, -h, h, h));
    paintHandle(painter, p1Handle);
    paintHandle(painter, p2Handle);
    paintHandle(painter, moveHandle);
    paintDeleteButton(painter);
}

void ResizeableLineItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isSelected()) {
        isPressed = true;
        const QPointF p = event->pos();
        if (moveHandle.contains(p))
            dragMode = DragMove;
        else if (p1Handle.contains(p))
            dragMode = DragP1;
        else if (p2Handle.contains(p))
            dragMode = DragP2;
        else if (deleteRect.contains(p))
            deleteFromScene();
        else
            dragMode = DragElsewhere;
    }
    QGraphicsItem::mousePressEvent(event);
}

void ResizeableLineItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!isPressed || !isSelected())
        return;
    const QPointF d = event->pos() - event->lastPos();
    switch (dragMode) {
    case DragP1:
        setLine(QLineF(m_line.p1() + d, m_line.p2()));
        break;
    case DragP2:
        setLine(QLineF(m_line.p1(), m_line.p2() + d));
        break;
    case DragMove:
        QGraphicsItem::mouseMoveEvent(event);
        break;
    default:
        break;
    }
}

void ResizeableLineItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    endDrag(event, DragIdle);
}
