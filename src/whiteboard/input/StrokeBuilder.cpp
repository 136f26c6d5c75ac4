#include "StrokeBuilder.h"

#include "BoardScene.h"
#include "PathItemGroup.h"
#include "PointItem.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"

#include <QLineF>

StrokeBuilder::StrokeBuilder(BoardScene *scene)
    : m_scene(scene)
{}

void StrokeBuilder::startStroke(const QPointF &p)
{
    m_stroke.lastAcceptMs = m_scene->now();
    m_stroke.segments.clear();
    m_stroke.group = nullptr;
    m_stroke.rawPoints = {p};
    if (m_stroke.anchor.isNull())
        m_stroke.anchor = p;
    m_stroke.control = QPointF();
    m_stroke.pen = m_scene->toolPen();
    m_stroke.tail = new SharpLineItem();
    m_stroke.tail->setPen(m_stroke.pen);
    m_scene->addItem(m_stroke.tail);
    m_startDot = m_scene->addPointItem(p);
}

void StrokeBuilder::continueStroke(const QPointF &p)
{
    addCurvePoint(p);
}

// Accepts p into the stroke's window of three points; once the window is full every
// accepted point adds a quadratic segment from the anchor through the middle point to the
// midpoint of the last two. Returns whether a point was taken.
bool StrokeBuilder::extendStroke(StrokeState &stroke, const QPointF &p)
{
    if (stroke.anchor.isNull())
        return false;
    if (stroke.rawPoints.size() >= 3) {
        const qint64 t = m_scene->now();
        const qint64 since = t - stroke.lastAcceptMs;
        if (since <= BoardScene::minPointIntervalMs)
            return false;
        stroke.lastAcceptMs = t;
    }
    if (QLineF(stroke.anchor, p).length() <= 2)
        return false;
    if (stroke.rawPoints.size() < 3) {
        stroke.rawPoints.append(p);
        if (stroke.tail)
            stroke.tail->setPoints(stroke.rawPoints);
        return true;
    }
    const QPointF r1 = stroke.rawPoints[1];
    const QPointF r2 = stroke.rawPoints[2];
    stroke.control = r1;
    const QPointF e = (r1 + r2) / 2;
    if (QLineF(stroke.anchor, e).length() > 0)
        addSegment(stroke, stroke.control, stroke.anchor, e);
    stroke.anchor = e;
    stroke.rawPoints.removeFirst();
    stroke.rawPoints.append(p);
    if (stroke.tail)
        stroke.tail->setPoints({e, r2, p});
    return true;
}

void StrokeBuilder::addCurvePoint(const QPointF &p)
{
    extendStroke(m_stroke, p);
}

void StrokeBuilder::addSegment(StrokeState &stroke, const QPointF &control, const QPointF &start, const QPointF &end)
{
    if (!stroke.group) {
        stroke.group = new PathItemGroup();
        stroke.group->setPen(stroke.pen);
        m_scene->addItem(stroke.group);
        if (stroke.tail)
            stroke.group->addToGroup(stroke.tail);
    }
    auto *segment = new SingleCurvePathItem(control, start, end);
    segment->setPen(stroke.pen);
    stroke.group->addToGroup(segment);
    // The tail stays the last child, above the segments.
    if (stroke.tail && stroke.tail->parentItem() == stroke.group)
        segment->stackBefore(stroke.tail);
    stroke.segments.append(segment);
}

void StrokeBuilder::reportFinished(const StrokeState &stroke, PointItem *dot)
{
    QList<QGraphicsItem *> items;
    if (stroke.tail && !stroke.tail->parentItem())
        items.append(stroke.tail);
    items << dot << stroke.group;
    m_scene->inkFinished(items);
}

void StrokeBuilder::finishStroke()
{
    const StrokeState done = m_stroke;
    PointItem *dot = m_startDot;
    m_stroke = StrokeState();
    m_startDot = nullptr;
    if (done.group)
        done.group->setInkCached(true);
    if (done.tail || dot || done.group)
        reportFinished(done, dot);
}

void StrokeBuilder::discardStroke(QGraphicsItem *shape)
{
    QList<QGraphicsItem *> doomed = m_stroke.segments;
    doomed << shape << m_startDot << m_stroke.tail << m_stroke.group;
    m_startDot = nullptr;
    m_stroke.tail = nullptr;
    m_stroke.group = nullptr;
    m_stroke.segments.clear();
    for (QGraphicsItem *item : doomed) {
        if (!item)
            continue;
        m_scene->removeItem(item);
        delete item;
    }
}

void StrokeBuilder::startStrokeById(int id, const QPointF &p)
{
    StrokeState stroke;
    stroke.lastAcceptMs = m_scene->now();
    stroke.anchor = p;
    stroke.rawPoints = {p};
    stroke.pen = m_scene->toolPen();
    stroke.tail = new SharpLineItem();
    stroke.tail->setPen(stroke.pen);
    m_scene->addItem(stroke.tail);
    stroke.dot = m_scene->addPointItem(p);
    m_strokesById.insert(id, stroke);
}

void StrokeBuilder::addCurvePointById(int id, const QPointF &p)
{
    auto it = m_strokesById.find(id);
    if (it == m_strokesById.end() || it->rawPoints.isEmpty())
        return;
    extendStroke(*it, p);
}

// A finger's stroke is grouped like a mouse stroke (addSegment), so that the page file keeps it.
void StrokeBuilder::finishStrokeById(int id)
{
    if (!m_strokesById.contains(id))
        return;
    const StrokeState done = m_strokesById.take(id);
    if (done.group)
        done.group->setInkCached(true);
    reportFinished(done, done.dot);
}

void StrokeBuilder::forgetItem(QGraphicsItem *item)
{
    auto forgetIn = [item](StrokeState &stroke) {
        stroke.segments.removeAll(item);
        if (stroke.tail == item)
            stroke.tail = nullptr;
        if (stroke.group == item)
            stroke.group = nullptr;
        if (stroke.dot == item)
            stroke.dot = nullptr;
    };
    forgetIn(m_stroke);
    for (StrokeState &stroke : m_strokesById)
        forgetIn(stroke);
    if (m_startDot == item)
        m_startDot = nullptr;
}

bool StrokeBuilder::holds(const QGraphicsItem *item) const
{
    auto heldBy = [item](const StrokeState &stroke) {
        return item == stroke.tail || item == stroke.group || item == stroke.dot;
    };
    if (item == m_startDot || heldBy(m_stroke))
        return true;
    for (const StrokeState &stroke : m_strokesById) {
        if (heldBy(stroke))
            return true;
    }
    return false;
}
