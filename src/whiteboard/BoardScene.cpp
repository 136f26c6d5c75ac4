#include "BoardScene.h"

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

#include <QFileInfo>

BoardScene::BoardScene(QObject *parent)
    : BaseScene(parent)
{
    m_tool = PenTool;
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

void BoardScene::setItemsSelectable(bool selectable)
{
    if (selectable)
        return;
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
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
