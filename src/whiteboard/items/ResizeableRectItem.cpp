#include "ResizeableRectItem.h"

#include "ItemGeometry.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QtMath>

ResizeableRectItem::ResizeableRectItem(QGraphicsItem *parent)
    : BasicResizeableDrawingItem(parent)
{
    dragMode = DragIdle;
    updateHandles();
}

ResizeableRectItem::ResizeableRectItem(const QRectF &rect)
    : BasicResizeableDrawingItem(nullptr)
{
    dragMode = DragIdle;
    setRect(rect);
}

ResizeableRectItem::~ResizeableRectItem() = default;

void ResizeableRectItem::setRect(const QRectF &rect)
{
    prepareGeometryChange();
    m_rect = rect;
    updateHandles();
    update();
}

void ResizeableRectItem::updateHandles()
{
    const QRectF r = m_rect;
    const qreal h = halfWidth();
    const qreal cx = (r.left() + r.right()) / 2;
    const qreal cy = r.top() + r.height() / 2;
    const qreal gap = h + rotateHandleGap + handleSize / 2 + 1;
    m_handles[Left] = centredRect(QPointF(r.left() - h, cy), handleSize);
    m_handles[Right] = centredRect(QPointF(r.right() + h, cy), handleSize);
    m_handles[Top] = centredRect(QPointF(cx, r.top() - h), handleSize);
    m_handles[Bottom] = centredRect(QPointF(cx, r.bottom() + h), handleSize);
    m_handles[TopLeft] = centredRect(QPointF(r.left() - h, r.top() - h), handleSize);
    m_handles[TopRight] = centredRect(QPointF(r.right() + h, r.top() - h), handleSize);
    m_handles[BottomLeft] = centredRect(QPointF(r.left() - h, r.bottom() + h), handleSize);
    m_handles[BottomRight] = centredRect(QPointF(r.right() + h, r.bottom() + h), handleSize);
    m_handles[Rotate] = centredRect(QPointF(cx, r.top() - gap), handleSize);
    deleteRect = centredRect(QPointF(cx, r.bottom() + gap), deleteSize);
}

QRectF ResizeableRectItem::boundingRect() const
{
    const qreal h = halfWidth();
    return m_rect.adjusted(-(15 + h), -(h + rotateHandleGap + handleSize + 1), 15 + h, 15 + h + deleteSize);
}

void ResizeableRectItem::paintDecorations(QPainter *painter, const QStyleOptionGraphicsItem *option) const
{
    if (!showsDecorations(option))
        return;
    const qreal h = halfWidth();
    paintSelectionFrame(painter, m_rect.adjusted(-h, -h, h, h));
    for (const QRectF &handle : m_handles)
        paintHandle(painter, handle);
    paintDeleteButton(painter);
}

void ResizeableRectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(scaledPen());
    painter->drawRects(&m_rect, 1);
    paintDecorations(painter, option);
}

void ResizeableRectItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isSelected()) {
        isPressed = true;
        const QPointF p = event->pos();
        const QRectF r = m_rect;
        // The first rectangle that holds the point decides.
        static const struct
        {
            Handle handle;
            DragMode mode;
        } resizeHandles[] = {{Left, DragLeft},
                             {Right, DragRight},
                             {Top, DragTop},
                             {Bottom, DragBottom},
                             {TopLeft, DragTopLeft},
                             {TopRight, DragTopRight},
                             {BottomLeft, DragBottomLeft},
                             {BottomRight, DragBottomRight}};
        const QPointF anchors[] = {r.topRight(),    r.topLeft(),    r.bottomLeft(), r.topLeft(),
                                   r.bottomRight(), r.bottomLeft(), r.topRight(),   r.topLeft()};
        bool decided = false;
        for (int i = 0; i < 8 && !decided; ++i) {
            if (m_handles[resizeHandles[i].handle].contains(p)) {
                dragMode = resizeHandles[i].mode;
                anchor = anchors[i];
                decided = true;
            }
        }
        if (!decided) {
            if (m_handles[Rotate].contains(p))
                dragMode = DragRotate;
            else if (deleteRect.contains(p))
                deleteFromScene();
            else
                dragMode = DragMove;
        }
    }
    QGraphicsItem::mousePressEvent(event);
}

void ResizeableRectItem::rotateTo(const QPointF &scenePoint)
{
    const QPointF centre = m_rect.center();
    const double angle = ItemGeometry::vectorAngle(mapToScene(centre), scenePoint);
    // A rotation restored from a saved page sits in the item transform; the handle
    // follows the pointer when the rotation property makes up the rest.
    const QTransform t = transform();
    const double saved = qRadiansToDegrees(std::atan2(t.m12(), t.m11()));
    setTransformOriginPoint(centre);
    setRotation(angle - saved);
}

void ResizeableRectItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!isPressed || !isSelected())
        return;
    const QPointF p = event->pos();
    const QPointF a = anchor;
    const QRectF r = m_rect;
    switch (dragMode) {
    case DragLeft:
    case DragRight:
        setRect(QRectF(QPointF(qMin(a.x(), p.x()), r.top()), QPointF(qMax(a.x(), p.x()), r.bottom())));
        break;
    case DragTop:
    case DragBottom:
        setRect(QRectF(QPointF(r.left(), qMin(a.y(), p.y())), QPointF(r.right(), qMax(a.y(), p.y()))));
        break;
    case DragTopLeft:
    case DragTopRight:
    case DragBottomLeft:
    case DragBottomRight:
        setRect(
            QRectF(QPointF(qMin(a.x(), p.x()), qMin(a.y(), p.y())), QPointF(qMax(a.x(), p.x()), qMax(a.y(), p.y()))));
        break;
    case DragRotate:
        rotateTo(event->scenePos());
        break;
    case DragMove:
        QGraphicsItem::mouseMoveEvent(event);
        break;
    default:
        break;
    }
}

void ResizeableRectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    endDrag(event, DragIdle);
}
