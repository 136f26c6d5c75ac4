#include "BoardInputEngine.h"

#include "BoardScene.h"
#include "ResizeablePixmapItem.h"
#include "ResizeableRectItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLineF>

BoardInputEngine::BoardInputEngine(BoardScene *scene)
    : m_scene(scene)
    , m_strokes(scene)
    , m_eraser(scene, &m_strokes)
{}

// ---- Event routing and the mouse ----

bool BoardInputEngine::touchEvent(QTouchEvent *event)
{
    const int mode = m_scene->inputMode();
    if (mode == BoardScene::MultiTouchInput) {
        if (event->type() == QEvent::TouchBegin)
            multiTouchBegin(event);
        else if (event->type() == QEvent::TouchUpdate)
            multiTouchUpdate(event);
        else
            multiTouchEnd(event);
        event->accept();
        return true;
    }
    if (mode == BoardScene::NormalInput) {
        if (event->type() == QEvent::TouchBegin)
            touchBegin(event);
        else if (event->type() == QEvent::TouchUpdate)
            touchUpdate(event);
        else
            touchEnd(event);
        return true;
    }
    return false;
}

void BoardInputEngine::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_scene->inputMode() == BoardScene::MultiTouchInput)
        return;
    if (m_scene->resizeableItemAtPoint(event->scenePos())) {
        m_movingItem = true;
        m_scene->BaseScene::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->scenePos();
    m_mousePressed = true;
    m_pressPoint = p;
    m_scene->setItemsSelectable(false);
    const int tool = m_scene->tool();
    if (tool == BoardScene::PenTool) {
        m_movingItem = false;
        if (!m_touchActive)
            m_strokes.startStroke(p);
    } else if (tool == BoardScene::PictureTool) {
        auto *picture = new ResizeablePixmapItem();
        picture->setRect(QRectF(p, QSizeF(1, 1)));
        // The teacher's chosen file: a link to a picture is followed. A picture that is not
        // read (too large, not a picture) is not put on the page, and she is told.
        if (!picture->setPixmapFile(m_scene->currentPixmapFilePath(), FileTrust::FollowLinks)) {
            delete picture;
            ResizeablePixmapItem::tellNotInserted(m_scene->currentPixmapFilePath());
            return;
        }
        m_scene->addItem(picture);
        m_currentShape = picture;
    }
}

void BoardInputEngine::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_scene->inputMode() == BoardScene::MultiTouchInput)
        return;
    if (m_movingItem || m_touchCount >= 2) {
        m_scene->BaseScene::mouseMoveEvent(event);
        return;
    }
    if (!m_mousePressed)
        return;
    const QPointF c = event->scenePos();
    const int tool = m_scene->tool();
    if (tool == BoardScene::PenTool) {
        if (!m_touchActive)
            m_strokes.continueStroke(c);
    } else if (tool == BoardScene::PictureTool) {
        if (auto *shape = dynamic_cast<ResizeableRectItem *>(m_currentShape)) {
            shape->setRect(QRectF(QPointF(qMin(m_pressPoint.x(), c.x()), qMin(m_pressPoint.y(), c.y())),
                                  QPointF(qMax(m_pressPoint.x(), c.x()), qMax(m_pressPoint.y(), c.y()))));
        }
    }
}

void BoardInputEngine::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_scene->inputMode() == BoardScene::MultiTouchInput)
        return;
    if (event->button() == Qt::LeftButton) {
        m_currentShape = nullptr;
        m_mousePressed = false;
        m_movingItem = false;
        m_scene->setModified(true);
        if (m_scene->tool() != BoardScene::PenTool && m_scene->tool() != BoardScene::EraserTool)
            m_scene->setTool(BoardScene::PenTool);
        const int tool = m_scene->tool();
        if ((tool == BoardScene::PenTool || tool == BoardScene::EraserTool) && !m_touchActive)
            m_strokes.finishStroke();
    }
    m_scene->BaseScene::mouseReleaseEvent(event);
}

void BoardInputEngine::discardStroke()
{
    QGraphicsItem *shape = m_currentShape;
    m_currentShape = nullptr;
    m_strokes.discardStroke(shape);
}

// ---- Two-finger pan and zoom ----

void BoardInputEngine::moveAndScaleView(const QList<QTouchEvent::TouchPoint> &points)
{
    QGraphicsView *view = m_scene->activeView();
    if (!view || points.isEmpty())
        return;
    if (points.size() == 1) {
        const QPointF d = points[0].scenePos() - points[0].lastScenePos();
        view->translate(d.x(), d.y());
        emit m_scene->sceneMoveAndScaleValue(d.x(), d.y(), 1.0);
        return;
    }
    const QTouchEvent::TouchPoint &p0 = points[0];
    const QTouchEvent::TouchPoint &p1 = points[1];
    const QPointF m = (p0.scenePos() + p1.scenePos()) / 2;
    const QPointF ml = (p0.lastScenePos() + p1.lastScenePos()) / 2;
    const QPointF d = m - ml;
    view->translate(d.x(), d.y());
    emit m_scene->sceneMoveAndScaleValue(d.x(), d.y(), 1.0);

    const double w = view->viewport()->width();
    const double viewDistance = QLineF(p0.pos(), p1.pos()).length();
    const double lastViewDistance = QLineF(p0.lastPos(), p1.lastPos()).length();
    if (qAbs(viewDistance - lastViewDistance) <= w * 0.00078125)
        return;
    if (viewDistance < w * 0.026041666666666668)
        return;
    const double lastSceneDistance = QLineF(p0.lastScenePos(), p1.lastScenePos()).length();
    const double sceneWidth = m_scene->sceneRect().width();
    if (lastSceneDistance <= 0 || sceneWidth <= 0)
        return;
    double f = QLineF(p0.scenePos(), p1.scenePos()).length() / lastSceneDistance;
    const double scale = view->transform().m11();
    if (scale * f < w / sceneWidth)
        f = (w / sceneWidth) / scale;
    else if (scale * f > 10)
        f = 10 / scale;
    const double k = view->transform().scale(f, f).mapRect(QRectF(0, 0, 1, 1)).width();
    m_gestureWidth = int(m_gestureWidth * f);
    if (f == 1)
        return;
    bool keepMidpoint = true;
    if (f < 1 && m_gestureWidth <= sceneWidth)
        keepMidpoint = p0.scenePos().x() * k > p0.pos().x();
    view->scale(f, f);
    if (keepMidpoint)
        view->translate(-(f * m.x() - m.x()) / f, -(f * m.y() - m.y()) / f);
    emit m_scene->sceneMoveAndScaleValue(0, 0, f);
}

// ---- Touch in normal input ----

bool BoardInputEngine::gestureWindowOpen() const
{
    return !m_gestureWindowStopped && m_scene->now() - m_touchBeginMs < BoardScene::gestureWindowMs;
}

void BoardInputEngine::sendTouchAsMouse(QEvent::Type type, const QTouchEvent::TouchPoint &point)
{
    QGraphicsSceneMouseEvent mouse(type);
    mouse.setScenePos(point.scenePos());
    mouse.setLastScenePos(point.lastScenePos());
    mouse.setScreenPos(point.screenPos().toPoint());
    mouse.setLastScreenPos(point.lastScreenPos().toPoint());
    mouse.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    mouse.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    mouse.setButtonDownScenePos(Qt::LeftButton,
                                type == QEvent::GraphicsSceneMousePress ? point.scenePos() : point.startScenePos());
    mouse.setAccepted(false);
    if (type == QEvent::GraphicsSceneMousePress)
        m_scene->BaseScene::mousePressEvent(&mouse);
    else if (type == QEvent::GraphicsSceneMouseMove)
        m_scene->BaseScene::mouseMoveEvent(&mouse);
    else
        m_scene->BaseScene::mouseReleaseEvent(&mouse);
}

void BoardInputEngine::touchBegin(QTouchEvent *event)
{
    m_touchBeginMs = m_scene->now();
    m_gestureWindowStopped = false;
    m_touchCount = 1;
    m_gestureWidth = m_lastGestureWidth != 0 ? m_lastGestureWidth : int(m_scene->sceneRect().width());
    m_touchMoved = false;
    m_touchActive = true;
    const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
    if (points.isEmpty())
        return;
    const QTouchEvent::TouchPoint &first = points.first();
    // The finger acts on the shapes as the left button: it drags a selected shape, and
    // elsewhere it clears the selection.
    if (m_scene->resizeableItemAtPoint(first.scenePos())) {
        m_movingItem = true;
        m_touchDragId = first.id();
        sendTouchAsMouse(QEvent::GraphicsSceneMousePress, first);
        return;
    }
    m_scene->setItemsSelectable(false);
    if (m_movingItem)
        return;
    const int tool = m_scene->tool();
    if (tool == BoardScene::PenTool) {
        m_trackedTouchId = first.id();
        m_strokes.startStroke(first.scenePos());
    } else if (tool == BoardScene::EraserTool) {
        m_trackedTouchId = first.id();
    }
}

void BoardInputEngine::touchUpdate(QTouchEvent *event)
{
    m_touchMoved = true;
    const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
    if (points.isEmpty())
        return;
    if (m_movingItem && m_touchDragId >= 0) {
        for (const QTouchEvent::TouchPoint &point : points) {
            if (point.id() == m_touchDragId && point.state() == Qt::TouchPointMoved)
                sendTouchAsMouse(QEvent::GraphicsSceneMouseMove, point);
        }
    }
    const QTouchEvent::TouchPoint &first = points.first();
    if (points.size() == 1 && m_touchCount == 1) {
        if (!m_movingItem && first.id() == m_trackedTouchId) {
            if (m_scene->tool() == BoardScene::PenTool)
                m_strokes.continueStroke(first.scenePos());
            else if (m_scene->tool() == BoardScene::EraserTool)
                m_eraser.eraseAt(m_trackedTouchId, first.scenePos());
        }
        if (m_movingItem)
            discardStroke();
        if (!gestureWindowOpen())
            m_gestureDecided = true;
        return;
    }
    if (m_gestureDecided) {
        if (m_touchCount >= 3) {
            for (const QTouchEvent::TouchPoint &point : points) {
                if (point.state() == Qt::TouchPointMoved)
                    m_eraser.eraseAt(point.id(), point.scenePos());
                else if (point.state() == Qt::TouchPointReleased)
                    m_eraser.removeEraser(point.id());
            }
        } else if (m_touchCount == 2) {
            emit m_scene->sceneMoveAndScale(true);
            discardStroke();
            moveAndScaleView(points);
        } else if (!m_movingItem && first.id() == m_trackedTouchId) {
            if (m_scene->tool() == BoardScene::PenTool)
                m_strokes.continueStroke(first.scenePos());
            else if (m_scene->tool() == BoardScene::EraserTool)
                m_eraser.eraseAt(m_trackedTouchId, first.scenePos());
        }
        return;
    }
    m_touchCount = points.size();
    if (gestureWindowOpen()) {
        if (m_touchCount >= 3) {
            m_gestureWindowStopped = true;
            m_gestureDecided = true;
            discardStroke();
        }
    } else {
        m_gestureDecided = true;
        if (m_touchCount >= 2)
            discardStroke();
    }
}

void BoardInputEngine::touchEnd(QTouchEvent *event)
{
    if (m_touchCount == 2)
        emit m_scene->sceneMoveAndScale(false);
    m_lastGestureWidth = m_gestureWidth;
    m_gestureDecided = false;
    m_touchCount = 0;
    m_eraser.removeAllErasers();
    if (m_movingItem && m_touchDragId >= 0) {
        for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
            if (point.id() == m_touchDragId)
                sendTouchAsMouse(QEvent::GraphicsSceneMouseRelease, point);
        }
        m_movingItem = false;
    }
    m_touchDragId = -1;
    if (!m_touchMoved && m_scene->now() - m_touchBeginMs >= BoardScene::longPressMs)
        discardStroke();
    const int tool = m_scene->tool();
    if (tool == BoardScene::PenTool || tool == BoardScene::EraserTool) {
        m_strokes.finishStroke();
        m_eraser.removeAllErasers();
    }
    m_touchActive = false;
    m_trackedTouchId = -1;
    // No mouse release follows an accepted touch here: the touch marks the page itself.
    m_scene->setModified(true);
}

// ---- Touch in multi-touch input: a pen per finger ----

void BoardInputEngine::multiTouchBegin(QTouchEvent *event)
{
    m_scene->setSceneIsActive(true);
    const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
    if (points.isEmpty())
        return;
    const int tool = m_scene->tool();
    if (tool == BoardScene::EraserTool) {
        m_eraser.eraseAt(points.first().id(), points.first().scenePos());
    } else if (tool == BoardScene::PenTool) {
        m_strokes.clearStrokesById();
        // Fingers that land in the same event each get their pen.
        for (const QTouchEvent::TouchPoint &point : points) {
            if (point.state() == Qt::TouchPointPressed || &point == &points.first())
                m_strokes.startStrokeById(point.id(), point.scenePos());
        }
    }
}

void BoardInputEngine::multiTouchUpdate(QTouchEvent *event)
{
    const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
    const int tool = m_scene->tool();
    if (tool == BoardScene::EraserTool) {
        for (const QTouchEvent::TouchPoint &point : points) {
            if (point.state() == Qt::TouchPointMoved)
                m_eraser.eraseAt(point.id(), point.scenePos());
            else if (point.state() == Qt::TouchPointReleased)
                m_eraser.removeEraser(point.id());
        }
    } else if (tool == BoardScene::HandTool) {
        QGraphicsView *view = m_scene->multiPenView();
        if (view && !points.isEmpty()) {
            const QPointF d = points.first().scenePos() - points.first().lastScenePos();
            view->translate(d.x(), d.y());
        }
    } else if (tool == BoardScene::PenTool) {
        for (const QTouchEvent::TouchPoint &point : points) {
            switch (point.state()) {
            case Qt::TouchPointPressed:
                m_strokes.startStrokeById(point.id(), point.scenePos());
                break;
            case Qt::TouchPointMoved:
                m_strokes.addCurvePointById(point.id(), point.scenePos());
                break;
            case Qt::TouchPointReleased:
                m_strokes.finishStrokeById(point.id());
                break;
            default:
                break;
            }
        }
    }
}

void BoardInputEngine::multiTouchEnd(QTouchEvent *)
{
    m_scene->setSceneIsActive(false);
    const int tool = m_scene->tool();
    if (tool == BoardScene::EraserTool) {
        m_eraser.removeAllErasers();
    } else if (tool == BoardScene::PenTool) {
        const QList<int> ids = m_strokes.strokeIds();
        for (int id : ids)
            m_strokes.finishStrokeById(id);
        m_strokes.clearStrokesById();
    }
    m_scene->setModified(true);
}
