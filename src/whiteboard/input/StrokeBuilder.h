#pragma once

#include <QList>
#include <QMap>
#include <QPen>
#include <QPointF>

class BoardScene;
class PathItemGroup;
class PointItem;
class QGraphicsItem;
class SharpLineItem;

// Ink strokes on a page: the mouse's (or the tracked finger's) stroke, and a stroke per
// finger in ten-point input. Points are thinned on the scene's clock and smoothed into
// quadratic segments; a tail follows the pen and a dot marks where it came down.
class StrokeBuilder
{
public:
    explicit StrokeBuilder(BoardScene *scene);

    void startStroke(const QPointF &p);
    void continueStroke(const QPointF &p);
    void finishStroke();
    // Takes the unfinished stroke away with its dot, and shape (the picture being dragged
    // out, or none) with them.
    void discardStroke(QGraphicsItem *shape);

    void startStrokeById(int id, const QPointF &p);
    void addCurvePointById(int id, const QPointF &p);
    void finishStrokeById(int id);
    QList<int> strokeIds() const { return m_strokesById.keys(); }
    void clearStrokesById() { m_strokesById.clear(); }

    // Drops every reference to an item about to go.
    void forgetItem(QGraphicsItem *item);
    // Whether item belongs to a stroke still being drawn.
    bool holds(const QGraphicsItem *item) const;

private:
    // A stroke: the window of the last accepted points, the anchor of the next segment and
    // the tail that follows the pen.
    struct StrokeState
    {
        QList<QPointF> rawPoints;
        QPointF anchor;
        QPointF control;
        qint64 lastAcceptMs = 0;
        // The page's pen when the stroke began: a finger keeps its pen to the end of its stroke.
        QPen pen;
        SharpLineItem *tail = nullptr;
        QList<QGraphicsItem *> segments;
        // Made with the first segment; segments are born inside it, so that finishing a
        // stroke never moves items out of the page's top level (costly on a full page).
        PathItemGroup *group = nullptr;
        // The dot of a finger's stroke (the mouse stroke's is m_startDot).
        PointItem *dot = nullptr;
    };

    void addCurvePoint(const QPointF &p);
    bool extendStroke(StrokeState &stroke, const QPointF &p);
    void addSegment(StrokeState &stroke, const QPointF &control, const QPointF &start, const QPointF &end);
    // Tells the page that a stroke ended, with its items bottom first.
    void reportFinished(const StrokeState &stroke, PointItem *dot);

    BoardScene *m_scene;
    StrokeState m_stroke;
    PointItem *m_startDot = nullptr;
    QMap<int, StrokeState> m_strokesById;
};
