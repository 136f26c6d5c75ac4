#pragma once

#include "BoardEraser.h"
#include "StrokeBuilder.h"

#include <QEvent>
#include <QList>
#include <QPointF>
#include <QTouchEvent>

class BoardScene;
class QGraphicsItem;
class QGraphicsSceneMouseEvent;

// The input of a board page: mouse drawing and the picture tool's drag-out; in normal input
// one finger draws or erases, two pan and zoom the active view and three or more erase,
// decided within the gesture window, and a long press without moving leaves nothing; in
// multi-touch input every finger has its pen or eraser.
class BoardInputEngine
{
public:
    explicit BoardInputEngine(BoardScene *scene);

    // False for a touch event that the input mode leaves to the scene.
    bool touchEvent(QTouchEvent *event);
    void mousePressEvent(QGraphicsSceneMouseEvent *event);
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event);
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event);
    // Whether item belongs to a stroke still being drawn.
    bool holdsLiveItem(const QGraphicsItem *item) const { return m_strokes.holds(item); }

private:
    void discardStroke();
    void moveAndScaleView(const QList<QTouchEvent::TouchPoint> &points);
    void touchBegin(QTouchEvent *event);
    void touchUpdate(QTouchEvent *event);
    void touchEnd(QTouchEvent *event);
    void multiTouchBegin(QTouchEvent *event);
    void multiTouchUpdate(QTouchEvent *event);
    void multiTouchEnd(QTouchEvent *event);
    bool gestureWindowOpen() const;
    // The primary touch point drags a selected shape as the left mouse button does.
    void sendTouchAsMouse(QEvent::Type type, const QTouchEvent::TouchPoint &point);

    BoardScene *m_scene;
    StrokeBuilder m_strokes;
    BoardEraser m_eraser;
    bool m_mousePressed = false;
    QPointF m_pressPoint;
    QGraphicsItem *m_currentShape = nullptr;
    bool m_movingItem = false;
    bool m_touchActive = false;
    int m_trackedTouchId = -1;
    int m_touchCount = 0;
    bool m_gestureDecided = false;
    qint64 m_touchBeginMs = 0;
    bool m_gestureWindowStopped = false;
    bool m_touchMoved = false;
    int m_gestureWidth = 0;
    int m_lastGestureWidth = 0;
    int m_touchDragId = -1;
};
