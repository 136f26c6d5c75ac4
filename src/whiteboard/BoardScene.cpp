#include "BoardScene.h"

#include "BasicResizeableItem.h"

#include "EraserItem.h"
#include "PathItemGroup.h"
#include "PointItem.h"
#include "ResizeableEllipseItem.h"
#include "ResizeableLineItem.h"
#include "ResizeablePixmapItem.h"
#include "ResizeableRectItem.h"
#include "ResizeableStandardPixmapItem.h"
#include "ResizeableTriangleItem.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"
#include "Deployment.h"
#include "AppFolder.h"
#include "LoginUser.h"
#include "NetworkManager.h"
#include "SaveBoardPageThread.h"
#include "SaveScreenMarkThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QtMath>

BoardScene::BoardScene(QObject *parent)
    : BaseScene(parent)
    , m_clock(&BoardScene::monotonicMs)
{
    m_tool = PenTool;
    // A fixed index depth: the automatic one grows with the item count until every new
    // stroke item lands in thousands of tiny cells, and a pen-down on a full page (tens of
    // thousands of items) then takes milliseconds.
    setBspTreeDepth(10);
}

namespace {
// Running save threads (GUI thread only), so that quitting can wait for them.
QList<QPointer<QThread>> &runningSaves()
{
    static QList<QPointer<QThread>> saves;
    return saves;
}

void waitForSavesAtExit()
{
    BoardScene::waitForSaves(3000);
}

void trackSave(QThread *t)
{
    static bool routineAdded = false;
    if (!routineAdded) {
        qAddPostRoutine(waitForSavesAtExit);
        routineAdded = true;
    }
    runningSaves().append(t);
    // Before deleteLater is connected, so that the entry goes first.
    QObject::connect(t, &QThread::finished, t, [t] { runningSaves().removeAll(t); });
}
} // namespace

bool BoardScene::waitForSaves(int msecs)
{
    QElapsedTimer timer;
    timer.start();
    const QList<QPointer<QThread>> saves = runningSaves();
    for (const QPointer<QThread> &t : saves) {
        if (t && !t->wait(qMax<qint64>(0, msecs - timer.elapsed())))
            return false;
    }
    return true;
}

void BoardScene::saveBoardPage(bool b)
{
    if (!b && !isModified())
        return;
    auto *t = new SaveBoardPageThread;
    t->setScene(this);
    trackSave(t);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    // Delivered through the thread object, so that the entry is posted even when the page
    // was closed meanwhile.
    const QDateTime created = m_createTime;
    connect(t, &SaveBoardPageThread::imageFileUploaded, t,
            [created](QString filePath, bool succeed, QString type, qlonglong fileSize) {
                postFileIndex(filePath, succeed, type, fileSize, created);
            });
    t->start();
    setModified(false);
}

void BoardScene::saveScreenMark(BoardScene *bs)
{
    auto *t = new SaveScreenMarkThread(this);
    trackSave(t);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    connect(t, &QThread::finished, this, [this] {
        // clear() deletes every item, each group with its children, without touching a freed one.
        clear();
        deleteLater();
    });
    connect(t, &SaveScreenMarkThread::imageFileUploaded, this, &BoardScene::uploadFileIndex);
    t->setMarkScene(this);
    t->setBoardScene(bs);
    t->start();
}

QJsonObject BoardScene::fileIndexEntry(const QString &filePath, const QString &type, qlonglong fileSize,
                                       const QDateTime &createTime)
{
    const QString image = Deployment::uploadBucketPublicUrl() + filePath;
    QJsonObject o;
    o.insert(QStringLiteral("device_id"), AppFolder::deviceId());
    o.insert(QStringLiteral("image"), image);
    if (type == QLatin1String("1"))
        o.insert(QStringLiteral("xml_path"), QString(image).replace(QStringLiteral("jpg"), QStringLiteral("xml")));
    o.insert(QStringLiteral("unionid"), LoginUser::getUserLoginWXId());
    o.insert(QStringLiteral("file_memory"), double(fileSize));
    o.insert(QStringLiteral("type"), type);
    o.insert(QStringLiteral("time"), createTime.toString(QStringLiteral("yyyyMMddhhmmss")));
    return o;
}

void BoardScene::uploadFileIndex(QString filePath, bool succeed, QString type, qlonglong fileSize)
{
    postFileIndex(filePath, succeed, type, fileSize, m_createTime);
}

void BoardScene::postFileIndex(const QString &filePath, bool succeed, const QString &type, qlonglong fileSize,
                               const QDateTime &createTime)
{
    if (!succeed)
        return;
    auto *manager = new NetworkManager;
    connect(manager, &NetworkManager::requestFinished, manager, &QObject::deleteLater);
    manager->doRequest(NetworkManager::AddBlackBoard, fileIndexEntry(filePath, type, fileSize, createTime));
}

qint64 BoardScene::monotonicMs()
{
    static QElapsedTimer timer;
    static const bool started = (timer.start(), true);
    Q_UNUSED(started)
    return timer.elapsed();
}

void BoardScene::setClock(std::function<qint64()> clock)
{
    m_clock = clock ? std::move(clock) : std::function<qint64()>(&BoardScene::monotonicMs);
}

BoardScene::~BoardScene() = default;

bool BoardScene::isAResizeableItemAtPoint(QPointF p)
{
    return resizeableItemAtPoint(p) != nullptr;
}

QGraphicsItem *BoardScene::resizeableItemAtPoint(QPointF p)
{
    const QList<QGraphicsItem *> found = items(p, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    for (QGraphicsItem *item : found) {
        if (item->flags() & QGraphicsItem::ItemIsMovable)
            return item;
    }
    return nullptr;
}

void BoardScene::noteSelectable(BasicResizeableItem *item)
{
    m_selectable.append(QPointer<BasicResizeableItem>(item));
}

void BoardScene::setItemsSelectable(bool selectable)
{
    if (selectable)
        return;
    // The items that can carry the flag: those noted by selectSelf, and any selected one.
    QList<QGraphicsItem *> candidates = selectedItems();
    for (const QPointer<BasicResizeableItem> &item : qAsConst(m_selectable)) {
        if (item && item->scene() == this)
            candidates.append(item.data());
    }
    m_selectable.clear();
    for (QGraphicsItem *item : qAsConst(candidates)) {
        if (item->flags() & QGraphicsItem::ItemIsSelectable) {
            item->setSelected(false);
            item->setFlag(QGraphicsItem::ItemIsSelectable, false);
            item->setFlag(QGraphicsItem::ItemIsMovable, false);
        }
    }
}

ResizeableRectItem *BoardScene::placeRectShape(ResizeableRectItem *item, const RectShapeItemState *state)
{
    item->setRect(state->rect);
    item->setPen(state->pen);
    item->setBrush(state->brush);
    addItem(item);
    item->setPos(state->pos);
    item->setTransform(state->transform);
    return item;
}

ResizeableRectItem *BoardScene::addKindsOfResizeableRectItem(const RectShapeItemState *state)
{
    if (state->type == ResizeableRectItemType)
        return addResizeableRectItem(state);
    if (state->type == ResizeableEllipseItemType)
        return addResizeableEllipseItem(state);
    return nullptr;
}

ResizeableRectItem *BoardScene::addResizeableRectItem(const RectShapeItemState *state)
{
    return placeRectShape(new ResizeableRectItem(), state);
}

ResizeableRectItem *BoardScene::addResizeableEllipseItem(const RectShapeItemState *state)
{
    return placeRectShape(new ResizeableEllipseItem(), state);
}

ResizeableStandardPixmapItem *BoardScene::addResizeableStandardPixmapItem(const StandardPixmapItemState *state)
{
    auto *item = new ResizeableStandardPixmapItem();
    item->setRect(state->rect);
    item->setPixmapType(state->standardPixmap);
    addItem(item);
    item->setPos(state->pos);
    item->setTransform(state->transform);
    return item;
}

ResizeablePixmapItem *BoardScene::addResizeablePixmapItem(const PixmapItemState *state)
{
    auto *item = new ResizeablePixmapItem();
    item->setRect(state->rect);
    item->setPixmapFile(state->filePath);
    addItem(item);
    item->setPos(state->pos);
    item->setTransform(state->transform);
    return item;
}

PathItemGroup *BoardScene::addPathItemGroup(const PathItemGroupState *state)
{
    auto *group = new PathItemGroup();
    group->setPen(state->pen);
    group->setBrush(state->brush);
    for (const CurveSegment &segment : state->segments) {
        auto *curve = new SingleCurvePathItem();
        curve->setPen(state->pen);
        curve->setBrush(state->brush);
        curve->setQuadCurve(segment.control, segment.start, segment.end);
        group->addToGroup(curve);
    }
    addItem(group);
    return group;
}

SharpLineItem *BoardScene::addSharpLineItem(const SharpLineItemState *state)
{
    auto *item = new SharpLineItem();
    item->setPen(state->pen);
    item->setBrush(state->brush);
    item->setPoints(state->points);
    addItem(item);
    return item;
}

ResizeableLineItem *BoardScene::addResizeableLineItem(const ResizeableLineItemState *state)
{
    auto *item = new ResizeableLineItem(state->line);
    item->setPen(state->pen);
    addItem(item);
    item->setPos(state->pos);
    return item;
}

ResizeableTriangleItem *BoardScene::addResizeableTriangleItem(const ResizeableTriangleItemState *state)
{
    auto *item = new ResizeableTriangleItem(state->p1, state->p2, state->p3);
    item->setPen(state->pen);
    item->setBrush(state->brush);
    addItem(item);
    item->setPos(state->pos);
    return item;
}

PointItem *BoardScene::addPointItem(const PointItemState *state)
{
    auto *item = new PointItem(state->point);
    item->setPen(state->pen);
    addItem(item);
    return item;
}

PointItem *BoardScene::addPointItem(QPointF p)
{
    auto *item = new PointItem(p);
    item->setPen(m_toolPen);
    addItem(item);
    return item;
}

SingleCurvePathItem *BoardScene::addSingleCurvePathItem(QPointF controlPoint, QPointF startPoint, QPointF endPoint)
{
    auto *item = new SingleCurvePathItem(controlPoint, startPoint, endPoint);
    item->setPen(m_toolPen);
    addItem(item);
    return item;
}

void BoardScene::applySceneState(const SceneState *stt)
{
    setSceneRect(stt->rect);
    m_id = stt->id;
    m_createTime = stt->createTime;
    m_updateTime = stt->updateTime;
    setBackgroundColor(stt->bgColor);
    setBackgroundStyle(static_cast<BGStyle>(stt->bgStyle));
    m_toolPen = stt->pen;
    m_toolBrush = stt->brush;

    for (const PathItemGroupState &s : stt->pathItemGroups)
        addPathItemGroup(&s);
    for (const SharpLineItemState &s : stt->sharpLineItems)
        addSharpLineItem(&s);
    for (const StandardPixmapItemState &s : stt->standardPixmapItems)
        addResizeableStandardPixmapItem(&s);
    // Inserted pictures whose copy is missing (a page from another device) are left out.
    for (const PixmapItemState &s : stt->pixmapItems) {
        if (QFileInfo(s.filePath).isFile())
            addResizeablePixmapItem(&s);
    }
    for (const RectShapeItemState &s : stt->rectShapeItems)
        addKindsOfResizeableRectItem(&s);
    for (const ResizeableLineItemState &s : stt->lineItems)
        addResizeableLineItem(&s);
    for (const ResizeableTriangleItemState &s : stt->triangleItems)
        addResizeableTriangleItem(&s);
    for (const PointItemState &s : stt->pointItems)
        addPointItem(&s);
}

// ---- Input: event routing and the mouse ----

bool BoardScene::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (m_inputMode == MultiTouchInput) {
            if (event->type() == QEvent::TouchBegin)
                multiTouchBegin(touch);
            else if (event->type() == QEvent::TouchUpdate)
                multiTouchUpdate(touch);
            else
                multiTouchEnd(touch);
            event->accept();
            return true;
        }
        if (m_inputMode == NormalInput) {
            if (event->type() == QEvent::TouchBegin)
                touchBegin(touch);
            else if (event->type() == QEvent::TouchUpdate)
                touchUpdate(touch);
            else
                touchEnd(touch);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return BaseScene::event(event);
}

void BoardScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_inputMode == MultiTouchInput)
        return;
    if (resizeableItemAtPoint(event->scenePos())) {
        m_movingItem = true;
        BaseScene::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->scenePos();
    m_mousePressed = true;
    m_pressPoint = p;
    setItemsSelectable(false);
    if (m_tool == PenTool) {
        m_movingItem = false;
        if (!m_touchActive)
            startStroke(p);
    } else if (m_tool == PictureTool) {
        auto *picture = new ResizeablePixmapItem();
        picture->setRect(QRectF(p, QSizeF(1, 1)));
        picture->setPixmapFile(m_currentPixmapFilePath);
        addItem(picture);
        m_currentShape = picture;
    }
}

void BoardScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_inputMode == MultiTouchInput)
        return;
    if (m_movingItem || m_touchCount >= 2) {
        BaseScene::mouseMoveEvent(event);
        return;
    }
    if (!m_mousePressed)
        return;
    const QPointF c = event->scenePos();
    if (m_tool == PenTool) {
        if (!m_touchActive)
            continueStroke(c);
    } else if (m_tool == PictureTool) {
        if (auto *shape = dynamic_cast<ResizeableRectItem *>(m_currentShape)) {
            shape->setRect(QRectF(QPointF(qMin(m_pressPoint.x(), c.x()), qMin(m_pressPoint.y(), c.y())),
                                  QPointF(qMax(m_pressPoint.x(), c.x()), qMax(m_pressPoint.y(), c.y()))));
        }
    }
}

void BoardScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_inputMode == MultiTouchInput)
        return;
    if (event->button() == Qt::LeftButton) {
        m_currentShape = nullptr;
        m_mousePressed = false;
        m_movingItem = false;
        setModified(true);
        if (m_tool != PenTool && m_tool != EraserTool)
            m_tool = PenTool;
        if ((m_tool == PenTool || m_tool == EraserTool) && !m_touchActive)
            finishStroke();
    }
    BaseScene::mouseReleaseEvent(event);
}

// ---- Strokes ----

void BoardScene::startStroke(const QPointF &p)
{
    m_stroke.lastAcceptMs = now();
    m_stroke.segments.clear();
    m_stroke.group = nullptr;
    m_stroke.rawPoints = {p};
    if (m_stroke.anchor.isNull())
        m_stroke.anchor = p;
    m_stroke.control = QPointF();
    m_stroke.tail = new SharpLineItem();
    m_stroke.tail->setPen(m_toolPen);
    addItem(m_stroke.tail);
    m_startDot = addPointItem(p);
}

void BoardScene::continueStroke(const QPointF &p)
{
    addCurvePoint(p);
}

// Accepts p into the stroke's window of three points; once the window is full every
// accepted point adds a quadratic segment from the anchor through the middle point to the
// midpoint of the last two. Returns whether a point was taken.
bool BoardScene::extendStroke(StrokeState &stroke, const QPointF &p)
{
    if (stroke.anchor.isNull())
        return false;
    if (stroke.rawPoints.size() >= 3) {
        const qint64 t = now();
        const qint64 since = t - stroke.lastAcceptMs;
        if (since <= minPointIntervalMs)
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

void BoardScene::addCurvePoint(const QPointF &p)
{
    extendStroke(m_stroke, p);
}

void BoardScene::addSegment(StrokeState &stroke, const QPointF &control, const QPointF &start, const QPointF &end)
{
    if (!stroke.group) {
        stroke.group = new PathItemGroup();
        stroke.group->setPen(m_toolPen);
        addItem(stroke.group);
        if (stroke.tail)
            stroke.group->addToGroup(stroke.tail);
    }
    auto *segment = new SingleCurvePathItem(control, start, end);
    segment->setPen(m_toolPen);
    stroke.group->addToGroup(segment);
    // The tail stays the last child, above the segments.
    if (stroke.tail && stroke.tail->parentItem() == stroke.group)
        segment->stackBefore(stroke.tail);
    stroke.segments.append(segment);
}

void BoardScene::finishStroke()
{
    if (m_stroke.group)
        m_stroke.group->setInkCached(true);
    m_stroke = StrokeState();
    m_startDot = nullptr;
}

void BoardScene::discardStroke()
{
    QList<QGraphicsItem *> doomed = m_stroke.segments;
    doomed << m_currentShape << m_startDot << m_stroke.tail << m_stroke.group;
    m_currentShape = nullptr;
    m_startDot = nullptr;
    m_stroke.tail = nullptr;
    m_stroke.group = nullptr;
    m_stroke.segments.clear();
    for (QGraphicsItem *item : doomed) {
        if (!item)
            continue;
        removeItem(item);
        delete item;
    }
}

void BoardScene::startStrokeById(int id, const QPointF &p)
{
    StrokeState stroke;
    stroke.lastAcceptMs = now();
    stroke.anchor = p;
    stroke.rawPoints = {p};
    stroke.tail = new SharpLineItem();
    stroke.tail->setPen(m_toolPen);
    addItem(stroke.tail);
    m_strokesById.insert(id, stroke);
    addPointItem(p);
}

void BoardScene::addCurvePointById(int id, const QPointF &p)
{
    auto it = m_strokesById.find(id);
    if (it == m_strokesById.end() || it->rawPoints.isEmpty())
        return;
    extendStroke(*it, p);
}

// A finger's stroke is grouped like a mouse stroke (addSegment), so that the page file keeps it.
void BoardScene::finishStrokeById(int id)
{
    const auto it = m_strokesById.constFind(id);
    if (it != m_strokesById.constEnd() && it->group)
        it->group->setInkCached(true);
    m_strokesById.remove(id);
}

// ---- Eraser ----

void BoardScene::eraseAt(int id, const QPointF &p)
{
    double scale = m_activeView ? m_activeView->transform().m11() : 1.0;
    if (scale <= 0)
        scale = 1.0;
    const double s = m_eraserWidth / scale;
    EraserItem *eraser = m_erasers.value(id);
    if (!eraser) {
        eraser = new EraserItem();
        eraser->setRect(QRectF(0, 0, s, s));
        eraser->touchId = id;
        addItem(eraser);
        m_erasers.insert(id, eraser);
    }
    const double side = eraser->rect().width();
    eraser->setPos(p - QPointF(side / 2, side / 2));
    eraseUnder(eraser);
}

void BoardScene::eraseUnder(EraserItem *eraser)
{
    const QRectF square(eraser->scenePos(), eraser->rect().size());
    const QList<QGraphicsItem *> hit = items(square, Qt::IntersectsItemShape);
    for (QGraphicsItem *item : hit) {
        const int t = item->type();
        if (t != PathLineItemType && t != PointItemType && t != SharpLineItemType && t != SingleCurvePathItemType)
            continue;
        forgetItem(item);
        removeItem(item);
        delete item;
    }
}

// Drops every reference that the stroke bookkeeping holds to an item about to go.
void BoardScene::forgetItem(QGraphicsItem *item)
{
    auto forgetIn = [item](StrokeState &stroke) {
        stroke.segments.removeAll(item);
        if (stroke.tail == item)
            stroke.tail = nullptr;
        if (stroke.group == item)
            stroke.group = nullptr;
    };
    forgetIn(m_stroke);
    for (StrokeState &stroke : m_strokesById)
        forgetIn(stroke);
    if (m_startDot == item)
        m_startDot = nullptr;
}

void BoardScene::removeEraser(int id)
{
    EraserItem *eraser = m_erasers.take(id);
    if (!eraser)
        return;
    removeItem(eraser);
    delete eraser;
}

void BoardScene::removeAllErasers()
{
    const QList<int> ids = m_erasers.keys();
    for (int id : ids)
        removeEraser(id);
}

// ---- Two-finger pan and zoom ----

void BoardScene::moveAndScaleView(const QList<QTouchEvent::TouchPoint> &points)
{
    QGraphicsView *view = m_activeView;
    if (!view || points.isEmpty())
        return;
    if (points.size() == 1) {
        const QPointF d = points[0].scenePos() - points[0].lastScenePos();
        view->translate(d.x(), d.y());
        emit sceneMoveAndScaleValue(d.x(), d.y(), 1.0);
        return;
    }
    const QTouchEvent::TouchPoint &p0 = points[0];
    const QTouchEvent::TouchPoint &p1 = points[1];
    const QPointF m = (p0.scenePos() + p1.scenePos()) / 2;
    const QPointF ml = (p0.lastScenePos() + p1.lastScenePos()) / 2;
    const QPointF d = m - ml;
    view->translate(d.x(), d.y());
    emit sceneMoveAndScaleValue(d.x(), d.y(), 1.0);

    const double w = view->viewport()->width();
    const double viewDistance = QLineF(p0.pos(), p1.pos()).length();
    const double lastViewDistance = QLineF(p0.lastPos(), p1.lastPos()).length();
    if (qAbs(viewDistance - lastViewDistance) <= w * 0.00078125)
        return;
    if (viewDistance < w * 0.026041666666666668)
        return;
    const double lastSceneDistance = QLineF(p0.lastScenePos(), p1.lastScenePos()).length();
    const double sceneWidth = sceneRect().width();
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
    emit sceneMoveAndScaleValue(0, 0, f);
}

// ---- Touch in normal input ----

bool BoardScene::gestureWindowOpen() const
{
    return !m_gestureWindowStopped && now() - m_touchBeginMs < gestureWindowMs;
}

void BoardScene::sendTouchAsMouse(QEvent::Type type, const QTouchEvent::TouchPoint &point)
{
    QGraphicsSceneMouseEvent mouse(type);
    mouse.setScenePos(point.scenePos());
    mouse.setLastScenePos(point.lastScenePos());
    mouse.setScreenPos(point.screenPos().toPoint());
    mouse.setLastScreenPos(point.lastScreenPos().toPoint());
    mouse.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    mouse.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    mouse.setButtonDownScenePos(Qt::LeftButton, type == QEvent::GraphicsSceneMousePress ? point.scenePos() : point.startScenePos());
    mouse.setAccepted(false);
    if (type == QEvent::GraphicsSceneMousePress)
        BaseScene::mousePressEvent(&mouse);
    else if (type == QEvent::GraphicsSceneMouseMove)
        BaseScene::mouseMoveEvent(&mouse);
    else
        BaseScene::mouseReleaseEvent(&mouse);
}

void BoardScene::touchBegin(QTouchEvent *event)
{
    m_touchBeginMs = now();
    m_gestureWindowStopped = false;
    m_touchCount = 1;
    m_gestureWidth = m_lastGestureWidth != 0 ? m_lastGestureWidth : int(sceneRect().width());
    m_touchMoved = false;
    m_touchActive = true;
    const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
    if (points.isEmpty())
        return;
    const QTouchEvent::TouchPoint &first = points.first();
    // The finger acts on the shapes as the left button: it drags a selected shape, and
    // elsewhere it clears the selection.
    if (resizeableItemAtPoint(first.scenePos())) {
        m_movingItem = true;
        m_touchDragId = first.id();
        sendTouchAsMouse(QEvent::GraphicsSceneMousePress, first);
        return;
    }
    setItemsSelectable(false);
    if (m_movingItem)
        return;
    if (m_tool == PenTool) {
        m_trackedTouchId = first.id();
        startStroke(first.scenePos());
    } else if (m_tool == EraserTool) {
        m_trackedTouchId = first.id();
    }
}

void BoardScene::touchUpdate(QTouchEvent *event)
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
            if (m_tool == PenTool)
                continueStroke(first.scenePos());
            else if (m_tool == EraserTool)
                eraseAt(m_trackedTouchId, first.scenePos());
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
                    eraseAt(point.id(), point.scenePos());
                else if (point.state() == Qt::TouchPointReleased)
                    removeEraser(point.id());
            }
        } else if (m_touchCount == 2) {
            emit sceneMoveAndScale(true);
            discardStroke();
            moveAndScaleView(points);
        } else if (!m_movingItem && first.id() == m_trackedTouchId) {
            if (m_tool == PenTool)
                continueStroke(first.scenePos());
            else if (m_tool == EraserTool)
                eraseAt(m_trackedTouchId, first.scenePos());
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

void BoardScene::touchEnd(QTouchEvent *event)
{
    if (m_touchCount == 2)
        emit sceneMoveAndScale(false);
    m_lastGestureWidth = m_gestureWidth;
    m_gestureDecided = false;
    m_touchCount = 0;
    removeAllErasers();
    if (m_movingItem && m_touchDragId >= 0) {
        for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
            if (point.id() == m_touchDragId)
                sendTouchAsMouse(QEvent::GraphicsSceneMouseRelease, point);
        }
        m_movingItem = false;
    }
    m_touchDragId = -1;
    if (!m_touchMoved && now() - m_touchBeginMs >= longPressMs)
        discardStroke();
    if (m_tool == PenTool || m_tool == EraserTool) {
        finishStroke();
        removeAllErasers();
    }
    m_touchActive = false;
    m_trackedTouchId = -1;
    // No mouse release follows an accepted touch here: the touch marks the page itself.
    setModified(true);
}

// ---- Touch in multi-touch input: a pen per finger ----

void BoardScene::multiTouchBegin(QTouchEvent *event)
{
    m_sceneIsActive = true;
    const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
    if (points.isEmpty())
        return;
    if (m_tool == EraserTool) {
        eraseAt(points.first().id(), points.first().scenePos());
    } else if (m_tool == PenTool) {
        m_strokesById.clear();
        // Fingers that land in the same event each get their pen.
        for (const QTouchEvent::TouchPoint &point : points) {
            if (point.state() == Qt::TouchPointPressed || &point == &points.first())
                startStrokeById(point.id(), point.scenePos());
        }
    }
}

void BoardScene::multiTouchUpdate(QTouchEvent *event)
{
    const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
    if (m_tool == EraserTool) {
        for (const QTouchEvent::TouchPoint &point : points) {
            if (point.state() == Qt::TouchPointMoved)
                eraseAt(point.id(), point.scenePos());
            else if (point.state() == Qt::TouchPointReleased)
                removeEraser(point.id());
        }
    } else if (m_tool == HandTool) {
        if (m_multiPenView && !points.isEmpty()) {
            const QPointF d = points.first().scenePos() - points.first().lastScenePos();
            m_multiPenView->translate(d.x(), d.y());
        }
    } else if (m_tool == PenTool) {
        for (const QTouchEvent::TouchPoint &point : points) {
            switch (point.state()) {
            case Qt::TouchPointPressed:
                startStrokeById(point.id(), point.scenePos());
                break;
            case Qt::TouchPointMoved:
                addCurvePointById(point.id(), point.scenePos());
                break;
            case Qt::TouchPointReleased:
                finishStrokeById(point.id());
                break;
            default:
                break;
            }
        }
    }
}

void BoardScene::multiTouchEnd(QTouchEvent *)
{
    m_sceneIsActive = false;
    if (m_tool == EraserTool) {
        removeAllErasers();
    } else if (m_tool == PenTool) {
        const QList<int> ids = m_strokesById.keys();
        for (int id : ids)
            finishStrokeById(id);
        m_strokesById.clear();
    }
    setModified(true);
}
