#include "FinishedInk.h"

#include "BoardItemType.h"
#include "LayeredInkEffect.h"
#include "PathItemGroup.h"

#include <QGraphicsScene>

FinishedInk::FinishedInk(QGraphicsScene *scene, std::function<bool(const QGraphicsItem *)> isLive)
    : m_scene(scene)
    , m_isLive(std::move(isLive))
{}

FinishedInk::~FinishedInk() = default;

bool FinishedInk::isLayered(const QGraphicsItem *item)
{
    return LayeredInkEffect::of(item) != nullptr;
}

bool FinishedInk::isFinishedInk(const QGraphicsItem *item) const
{
    if (!item || item->parentItem() || item->scene() != m_scene || !item->isVisible())
        return false;
    if (item->flags() & (QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable))
        return false;
    // Another effect belongs to the item; the layer leaves it alone.
    if (item->graphicsEffect() && !isLayered(item))
        return false;
    switch (item->type()) {
    case PathItemGroupType:
        return static_cast<const PathItemGroup *>(item)->isInkCached();
    case PointItemType:
    case SharpLineItemType:
    case SingleCurvePathItemType:
        return !(m_isLive && m_isLive(item));
    default:
        return false;
    }
}

void FinishedInk::activate()
{
    if (m_active)
        return;
    m_active = true;
    rescan();
}

void FinishedInk::rescan()
{
    if (!m_active)
        return;
    // Bottom first: an ink item joins unless an item outside the layer below it overlaps it.
    QList<QRectF> blockers;
    const QList<QGraphicsItem *> items = m_scene->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : items) {
        if (item->parentItem())
            continue;
        const QRectF rect = item->sceneBoundingRect();
        bool join = isFinishedInk(item);
        if (join) {
            for (const QRectF &b : qAsConst(blockers)) {
                if (b.intersects(rect)) {
                    join = false;
                    break;
                }
            }
        }
        if (join) {
            if (!isLayered(item))
                item->setGraphicsEffect(newEffect(item));
        } else {
            if (isLayered(item))
                item->setGraphicsEffect(nullptr);
            if (item->isVisible() && !rect.isEmpty())
                blockers.append(rect);
        }
    }
    emit inkReset();
}

LayeredInkEffect *FinishedInk::newEffect(QGraphicsItem *item)
{
    auto *effect = new LayeredInkEffect(item);
    connect(effect, &LayeredInkEffect::inkChanged, this, &FinishedInk::noteChange);
    return effect;
}

bool FinishedInk::overlappedFromBelow(QGraphicsItem *item) const
{
    const QList<QGraphicsItem *> below =
        m_scene->items(item->sceneBoundingRect(), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    bool passed = false;
    for (QGraphicsItem *other : below) {
        QGraphicsItem *top = other->topLevelItem();
        if (top == item) {
            passed = true;
            continue;
        }
        if (!passed || top != other)
            continue;
        if (!isLayered(other))
            return true;
    }
    return false;
}

void FinishedInk::adopt(QGraphicsItem *item, bool announce)
{
    if (!isFinishedInk(item) || isLayered(item))
        return;
    if (overlappedFromBelow(item))
        return;
    LayeredInkEffect *effect = newEffect(item);
    item->setGraphicsEffect(effect);
    if (announce)
        emit inkChanged(item->sceneBoundingRect(), effect);
}

void FinishedInk::strokeFinished(const QList<QGraphicsItem *> &items)
{
    if (!m_active)
        return;
    for (QGraphicsItem *item : items) {
        if (item)
            adopt(item, true);
    }
}

void FinishedInk::shapeSettled(QGraphicsItem *shape)
{
    if (!m_active || !shape || shape->scene() != m_scene)
        return;
    const QList<QGraphicsItem *> over =
        m_scene->items(shape->sceneBoundingRect(), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    for (QGraphicsItem *item : over) {
        if (item == shape)
            break;
        if (!item->parentItem() && isLayered(item))
            item->setGraphicsEffect(nullptr);
    }
}

void FinishedInk::release(QGraphicsItem *item)
{
    if (item && isLayered(item))
        item->setGraphicsEffect(nullptr);
}

void FinishedInk::noteChange(const QRectF &sceneRect)
{
    if (!sceneRect.isEmpty())
        emit inkChanged(sceneRect, nullptr);
}
