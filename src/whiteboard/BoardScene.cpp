#include "BoardScene.h"

#include "BasicResizeableItem.h"
#include "BoardInputEngine.h"
#include "BoardSaves.h"
#include "FinishedInk.h"
#include "HeldSaves.h"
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
#include "SceneStateCollector.h"
#include "SaveScreenMarkThread.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"
#include "StrokeTails.h"
#include "ViewInk.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>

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

void BoardScene::setSaveFailureTeller(std::function<void(const WriteFailure &)> tell)
{
    HeldSaves::setTeller(std::move(tell));
}

bool BoardScene::waitForSavesAtQuit(int msecs)
{
    return BoardSaves::waitForSavesAtQuit(msecs);
}

bool BoardScene::waitForSaves(int msecs)
{
    return BoardSaves::waitForSaves(msecs);
}

namespace {
// Marks the items a page whose file is kept took from that file.
constexpr int kFromFileKey = 0x4b50;
} // namespace

void BoardScene::saveBoardPage(bool b)
{
    if (b || isModified()) {
        BoardPageSnapshot s;
        if (m_fileKept) {
            if (!takeAdditions(&s)) {
                setModified(false);
                HeldSaves::retryAll();
                return;
            }
        } else {
            if (m_localIdForSave) {
                const auto idFor = std::move(m_localIdForSave);
                m_localIdForSave = nullptr;
                setId(idFor(this));
            }
            s = BoardPageSnapshot::take(this);
            s.state.keptRecords = m_keptRecords;
        }
        SaveBoardPageThread *t = BoardSaves::preparePage(s);
        ++m_savesRunning;
        connect(t, &QThread::finished, this, [this] {
            if (--m_savesRunning == 0 && m_released)
                deleteLater();
        });
        // A page whose files could not be written stays modified as well: while it is open,
        // its next save takes what is on it then. The update time is kept.
        connect(t, &SaveBoardPageThread::filesDone, this, [this](bool saved) {
            if (!saved)
                m_modified = true;
        });
        t->start();
        setModified(false);
    }
    // Every save also saves again what earlier saves could not.
    HeldSaves::retryAll();
}

bool BoardScene::readInPart() const
{
    if (m_fileKept)
        return true;
    for (const KeptRecord &record : m_keptRecords) {
        if (record.hidesContent)
            return true;
    }
    return false;
}

void BoardScene::setAdditionsPage(int id, std::function<void()> listed)
{
    m_additionsId = id;
    m_additionsListed = std::move(listed);
}

QString BoardScene::additionsName() const
{
    if (m_additionsId < 0)
        return QString();
    return m_createTime.date().toString(QStringLiteral("yyMMdd")) + QString::asprintf("%02d", m_additionsId);
}

bool BoardScene::takeAdditions(BoardPageSnapshot *s)
{
    SceneState added;
    collectSceneState(this, &added, [](const QGraphicsItem *item) { return !item->data(kFromFileKey).toBool(); });
    const bool empty = added.pathItemGroups.isEmpty() && added.sharpLineItems.isEmpty() &&
                       added.standardPixmapItems.isEmpty() && added.pixmapItems.isEmpty() &&
                       added.rectShapeItems.isEmpty() && added.lineItems.isEmpty() && added.triangleItems.isEmpty() &&
                       added.pointItems.isEmpty();
    // Once saved, the page beside follows what is drawn, also when all of it is erased.
    if (empty && !m_additionsSaved)
        return false;
    if (m_additionsId < 0 && m_localIdForSave) {
        const auto idFor = std::move(m_localIdForSave);
        m_localIdForSave = nullptr;
        m_additionsId = idFor(this);
    }
    if (m_additionsId < 0) {
        Logger::s_add(QStringLiteral("page %1 was read in part: no page beside it to save what was drawn on it")
                          .arg(fileNameNoSuffix()));
        return false;
    }
    // The page beside is made from what was drawn alone, so that its picture shows that too.
    BoardScene beside;
    added.id = m_additionsId;
    added.createTime = m_createTime;
    added.updateTime = QDateTime::currentDateTime();
    beside.applySceneState(&added);
    *s = BoardPageSnapshot::take(&beside);
    if (!m_additionsSaved) {
        m_additionsSaved = true;
        Logger::s_add(QStringLiteral("page %1 was read in part: what is drawn on it is saved as page %2 beside it")
                          .arg(fileNameNoSuffix(), additionsName()));
        if (m_additionsListed)
            m_additionsListed();
    }
    return true;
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
    auto *t = new SaveScreenMarkThread;
    t->setMarkScene(this);
    t->setBoardScene(bs);
    BoardSaves::prepareMark(t, m_createTime);
    // The thread took the pictures: the annotation page goes once it has ended.
    connect(t, &QThread::finished, this, [this] {
        // clear() deletes every item, each group with its children, without touching a freed one.
        clear();
        deleteLater();
    });
    t->start();
    HeldSaves::retryAll();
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
    m_keptRecords += stt->keptRecords;
    m_fileKept = m_fileKept || stt->readInPart;
    // Inserted pictures whose copy is missing (a page from another device) are left out, and a
    // copy that is not read too: their records are kept as they were found. One that is read is
    // kept (and saved with the page) whether it decodes or not.
    for (const PixmapItemState &s : stt->pixmapItems) {
        const bool missing = !QFileInfo(s.filePath).isFile();
        if (!missing) {
            ResizeablePixmapItem *item = addResizeablePixmapItem(&s);
            if (!item->pixmapData().isEmpty())
                continue;
            removeItem(item);
            delete item;
        }
        if (s.found.attributes.isEmpty())
            continue;
        m_keptRecords.append(s.found);
        m_keptRecords.last().hidesContent = !missing;
    }
    for (const RectShapeItemState &s : stt->rectShapeItems)
        addKindsOfResizeableRectItem(&s);
    for (const ResizeableLineItemState &s : stt->lineItems)
        addResizeableLineItem(&s);
    for (const ResizeableTriangleItemState &s : stt->triangleItems)
        addResizeableTriangleItem(&s);
    for (const PointItemState &s : stt->pointItems)
        addPointItem(&s);
    // What a file read only in part put up stays in that file: only what is drawn after it is
    // saved, beside it.
    if (m_fileKept) {
        for (QGraphicsItem *item : items()) {
            if (!item->parentItem())
                item->setData(kFromFileKey, true);
        }
    }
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
