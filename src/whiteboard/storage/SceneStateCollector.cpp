#include "SceneStateCollector.h"

#include "BoardPageSource.h"
#include "PathItemGroup.h"
#include "PointItem.h"
#include "ResizeableLineItem.h"
#include "ResizeablePixmapItem.h"
#include "ResizeableRectItem.h"
#include "ResizeableStandardPixmapItem.h"
#include "ResizeableTriangleItem.h"
#include "SceneState.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"

#include <QGraphicsScene>

namespace {

// The item's own transform with its rotation and scale about the transform origin
// folded in, so that a rotated shape keeps its turn in the saved matrix.
QTransform fullItemTransform(const QGraphicsItem *item)
{
    const QPointF o = item->transformOriginPoint();
    QTransform t;
    t.translate(o.x(), o.y());
    t.rotate(item->rotation());
    t.scale(item->scale(), item->scale());
    t.translate(-o.x(), -o.y());
    return t * item->transform();
}

// The position that goes with the full transform: for an item on the page itself its
// pos(), which scenePos() equals whenever the item is neither turned nor transformed.
template<typename State>
void fillHead(State &s, const QGraphicsItem *item)
{
    s.type = item->type();
    s.pos = item->parentItem() ? item->scenePos() : item->pos();
    s.transform = fullItemTransform(item);
}

template<typename State, typename Item>
void fillShape(State &s, const Item *item)
{
    fillHead(s, item);
    s.pen = item->pen();
    s.brush = item->brush();
}

} // namespace

void collectSceneState(BoardPageSource *page, SceneState *state,
                       const std::function<bool(const QGraphicsItem *)> &take)
{
    QGraphicsScene *scene = page->pageScene();
    state->id = page->pageId();
    state->createTime = page->pageCreateTime();
    state->updateTime = page->pageUpdateTime();
    state->bgColor = page->pageBackgroundColor();
    state->bgStyle = page->pageBackgroundStyle();
    state->rect = scene->sceneRect();
    state->pen = page->pageToolPen();
    state->brush = page->pageToolBrush();
    state->transform = page->pageViewTransform();

    // Bottom first, so that a page rebuilt kind by kind keeps the stacking within a kind.
    const QList<QGraphicsItem *> items = scene->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : items) {
        if (take && !take(item->topLevelItem()))
            continue;
        switch (item->type()) {
        case ResizeableStandardPixmapItemType: {
            auto *p = static_cast<ResizeableStandardPixmapItem *>(item);
            StandardPixmapItemState s;
            fillHead(s, item);
            s.rect = p->rect();
            s.standardPixmap = p->pixmapType();
            state->standardPixmapItems.append(s);
            break;
        }
        case ResizeablePixmapItemType: {
            auto *p = static_cast<ResizeablePixmapItem *>(item);
            if (p->pixmapData().isEmpty())
                break;
            PixmapItemState s;
            fillHead(s, item);
            s.rect = p->rect();
            s.filePath = p->pixmapFilePath();
            s.data = p->pixmapData();
            state->pixmapItems.append(s);
            break;
        }
        case ResizeableRectItemType:
        case ResizeableEllipseItemType: {
            auto *r = static_cast<ResizeableRectItem *>(item);
            RectShapeItemState s;
            fillShape(s, r);
            s.rect = r->rect();
            state->rectShapeItems.append(s);
            break;
        }
        case PathItemGroupType: {
            auto *g = static_cast<PathItemGroup *>(item);
            PathItemGroupState s;
            s.type = item->type();
            s.pen = g->pen();
            s.brush = g->brush();
            const QList<QGraphicsItem *> children = g->childItems();
            for (QGraphicsItem *child : children) {
                if (child->type() != SingleCurvePathItemType)
                    continue;
                auto *c = static_cast<SingleCurvePathItem *>(child);
                s.segments.append(CurveSegment{c->start(), c->end(), c->control()});
            }
            state->pathItemGroups.append(s);
            break;
        }
        case PointItemType: {
            auto *p = static_cast<PointItem *>(item);
            PointItemState s;
            fillShape(s, p);
            s.point = p->point();
            state->pointItems.append(s);
            break;
        }
        case SharpLineItemType: {
            auto *l = static_cast<SharpLineItem *>(item);
            SharpLineItemState s;
            s.type = item->type();
            s.brush = l->brush();
            s.pen = l->pen();
            s.points = l->points();
            state->sharpLineItems.append(s);
            break;
        }
        case ResizeableLineItemType: {
            auto *l = static_cast<ResizeableLineItem *>(item);
            ResizeableLineItemState s;
            fillShape(s, l);
            s.line = l->line();
            state->lineItems.append(s);
            break;
        }
        case ResizeableTriangleItemType: {
            auto *t = static_cast<ResizeableTriangleItem *>(item);
            ResizeableTriangleItemState s;
            fillShape(s, t);
            s.p1 = t->point1();
            s.p2 = t->point2();
            s.p3 = t->point3();
            state->triangleItems.append(s);
            break;
        }
        default:
            break;
        }
    }
}
