#include "BoardScene.h"

#include "BasicResizeableItem.h"
#include "BoardInputEngine.h"
#include "FinishedInk.h"
#include "Logger.h"
#include "PageIndexEntry.h"
#include "PathItemGroup.h"
#include "PointItem.h"
#include "ResizeableEllipseItem.h"
#include "ResizeableLineItem.h"
#include "ResizeablePixmapItem.h"
#include "ResizeableRectItem.h"
#include "ResizeableStandardPixmapItem.h"
#include "ResizeableTriangleItem.h"
#include "SaveBoardPageThread.h"
#include "SaveScreenMarkThread.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"
#include "StrokeTails.h"
#include "ViewInk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QTimer>

BoardScene::BoardScene(QObject *parent)
    : BaseScene(parent)
    , m_clock(&BoardScene::monotonicMs)
    , m_input(new BoardInputEngine(this))
    , m_finishedInk(new FinishedInk(this, [this](const QGraphicsItem *item) { return m_input->holdsLiveItem(item); }))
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

std::function<void(const QString &)> &noRoomTeller()
{
    static std::function<void(const QString &)> tell;
    return tell;
}

// Set once the user was told; cleared by the next page save that writes its files.
bool s_noRoomTold = false;

void tellNoRoom(const QString &folder)
{
    if (s_noRoomTold || !noRoomTeller())
        return;
    s_noRoomTold = true;
    noRoomTeller()(folder);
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

void BoardScene::setNoRoomTeller(std::function<void(const QString &folder)> tell)
{
    noRoomTeller() = std::move(tell);
}

bool BoardScene::waitForSavesAtQuit(int msecs)
{
    if (waitForSaves(msecs))
        return true;
    for (const QPointer<QThread> &t : runningSaves()) {
        if (!t || t->isFinished())
            continue;
        if (auto *page = qobject_cast<SaveBoardPageThread *>(t.data())) {
            const QString name = page->snapshot().pageName;
            Logger::s_add(page->filesWritten()
                              ? QStringLiteral("quit: page %1 is written, its upload is left unfinished").arg(name)
                              : QStringLiteral("quit: page %1 is not written yet").arg(name));
        } else {
            Logger::s_add(QStringLiteral("quit: a screen mark save is left unfinished"));
        }
    }
    return false;
}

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
    if (m_readInPart) {
        Logger::s_add(QStringLiteral("page %1 was read in part: not saved, its files are kept as they are")
                          .arg(fileNameNoSuffix()));
        setModified(false);
        return;
    }
    if (m_localIdForSave) {
        const auto idFor = std::move(m_localIdForSave);
        m_localIdForSave = nullptr;
        setId(idFor(this));
    }
    auto *t = new SaveBoardPageThread;
    t->setScene(this);
    trackSave(t);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    ++m_savesRunning;
    connect(t, &QThread::finished, this, [this] {
        if (--m_savesRunning == 0 && m_released)
            deleteLater();
    });
    // Delivered through the thread object, so that the entry is posted even when the page
    // was closed meanwhile.
    const QDateTime created = m_createTime;
    connect(t, &SaveBoardPageThread::imageFileUploaded, t,
            [created](QString filePath, bool succeed, QString type, qlonglong fileSize) {
                postFileIndex(filePath, succeed, type, fileSize, created);
            });
    // A page whose files could not be written (the save folder is gone, the disk is full)
    // stays modified, so that the next save tries again; the update time is kept. A page
    // without a scene rectangle has no picture to write.
    const bool hasPicture = !sceneRect().isEmpty();
    connect(t, &SaveBoardPageThread::imageFileSaved, this, [this, hasPicture](QString, bool succeed) {
        if (!succeed && hasPicture)
            m_modified = true;
    });
    connect(t, &SaveBoardPageThread::stateFileSaved, this, [this](QString, bool succeed) {
        if (!succeed)
            m_modified = true;
    });
    // A disk without room is told once; a save that writes its files ends that.
    auto pictureSaved = std::make_shared<bool>(false);
    connect(t, &SaveBoardPageThread::imageFileSaved, t, [pictureSaved](QString, bool ok) { *pictureSaved = ok; });
    connect(t, &SaveBoardPageThread::stateFileSaved, t, [pictureSaved](QString, bool ok) {
        if (ok && *pictureSaved)
            s_noRoomTold = false;
    });
    // Told from an event of its own: the box waits for an answer, the save thread does not.
    connect(t, &SaveBoardPageThread::noRoomToSave, t,
            [](QString folder) { QTimer::singleShot(0, qApp, [folder] { tellNoRoom(folder); }); });
    t->start();
    setModified(false);
}

void BoardScene::saveAndRelease()
{
    saveBoardPage(false);
    m_released = true;
    if (m_savesRunning == 0)
        deleteLater();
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
    return PageIndexEntry(filePath, type, fileSize, createTime).toJson();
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
    PageIndexEntry(filePath, type, fileSize, createTime).post();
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
            // It may have been moved under layered ink.
            m_finishedInk->shapeSettled(item);
        }
    }
}

void BoardScene::inkFinished(const QList<QGraphicsItem *> &items)
{
    m_finishedInk->strokeFinished(items);
}

void BoardScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    BaseScene::drawBackground(painter, rect);
    if (ViewInk *layer = ViewInk::forPainter(painter))
        layer->drawInk(painter, rect);
}

void BoardScene::drawForeground(QPainter *painter, const QRectF &rect)
{
    if (ViewInk *layer = ViewInk::forPainter(painter))
        layer->endFrame(painter);
    BaseScene::drawForeground(painter, rect);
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

namespace {
SharpLineItem *newSharpLine(const SharpLineItemState *state)
{
    auto *item = new SharpLineItem();
    item->setPen(state->pen);
    item->setBrush(state->brush);
    item->setPoints(state->points);
    return item;
}

// A finished stroke as StrokeBuilder leaves it: its segments, then its tail (if any), in a
// group whose ink views paint from the cache.
PathItemGroup *addStroke(QGraphicsScene *scene, const PathItemGroupState *state, const SharpLineItemState *tail)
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
    if (tail)
        group->addToGroup(newSharpLine(tail));
    scene->addItem(group);
    group->setInkCached(true);
    return group;
}
} // namespace

PathItemGroup *BoardScene::addPathItemGroup(const PathItemGroupState *state)
{
    return addStroke(this, state, nullptr);
}

SharpLineItem *BoardScene::addSharpLineItem(const SharpLineItemState *state)
{
    SharpLineItem *item = newSharpLine(state);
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

    // Strokes come back as they were drawn, each tail in its stroke.
    StrokeTails tails(stt->sharpLineItems);
    for (const PathItemGroupState &s : stt->pathItemGroups)
        addStroke(this, &s, tails.take(s));
    for (int i = 0; i < stt->sharpLineItems.size(); ++i) {
        if (!tails.isTaken(i))
            addSharpLineItem(&stt->sharpLineItems[i]);
    }
    for (const StandardPixmapItemState &s : stt->standardPixmapItems)
        addResizeableStandardPixmapItem(&s);
    m_readInPart = stt->readInPart;
    // Inserted pictures whose copy is missing (a page from another device) are left out; a
    // copy that does not decode leaves the page read in part.
    for (const PixmapItemState &s : stt->pixmapItems) {
        if (!QFileInfo(s.filePath).isFile())
            continue;
        ResizeablePixmapItem *item = addResizeablePixmapItem(&s);
        if (item->pixmap().isNull()) {
            removeItem(item);
            delete item;
            m_readInPart = true;
        }
    }
    for (const RectShapeItemState &s : stt->rectShapeItems)
        addKindsOfResizeableRectItem(&s);
    for (const ResizeableLineItemState &s : stt->lineItems)
        addResizeableLineItem(&s);
    for (const ResizeableTriangleItemState &s : stt->triangleItems)
        addResizeableTriangleItem(&s);
    for (const PointItemState &s : stt->pointItems)
        addPointItem(&s);
    m_finishedInk->rescan();
}

// ---- Input: handled by the engine ----

bool BoardScene::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (m_input->touchEvent(static_cast<QTouchEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return BaseScene::event(event);
}

void BoardScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_input->mousePressEvent(event);
}

void BoardScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    m_input->mouseMoveEvent(event);
}

void BoardScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_input->mouseReleaseEvent(event);
}
