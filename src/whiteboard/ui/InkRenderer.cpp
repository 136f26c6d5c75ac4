#include "InkRenderer.h"

#include "FinishedInk.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QStyleOptionGraphicsItem>

namespace {

void paintTree(QPainter *painter, QGraphicsItem *item, const QTransform &toDevice, qreal parentOpacity)
{
    if (!item->isVisible())
        return;
    const qreal opacity =
        (item->flags() & QGraphicsItem::ItemIgnoresParentOpacity) ? item->opacity() : parentOpacity * item->opacity();
    if (opacity <= 0.0)
        return;
    const QTransform world = item->sceneTransform() * toDevice;
    const QList<QGraphicsItem *> children = item->childItems();
    int i = 0;
    for (; i < children.size() && (children[i]->flags() & QGraphicsItem::ItemStacksBehindParent); ++i)
        paintTree(painter, children[i], toDevice, opacity);
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        option.rect = option.exposedRect.toAlignedRect();
        if (item->isSelected())
            option.state |= QStyle::State_Selected;
        if (item->isEnabled())
            option.state |= QStyle::State_Enabled;
        painter->save();
        painter->setWorldTransform(world);
        painter->setOpacity(opacity);
        item->paint(painter, &option, nullptr);
        painter->restore();
    }
    const qreal childOpacity = (item->flags() & QGraphicsItem::ItemDoesntPropagateOpacityToChildren) ? 1.0 : opacity;
    for (; i < children.size(); ++i)
        paintTree(painter, children[i], toDevice, childOpacity);
}

QList<QGraphicsItem *> layeredIn(QGraphicsScene *scene, const QRectF &sceneRect)
{
    QList<QGraphicsItem *> layered;
    const QList<QGraphicsItem *> found = scene->items(sceneRect, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder);
    for (QGraphicsItem *item : found) {
        if (!item->parentItem() && FinishedInk::isLayered(item))
            layered.append(item);
    }
    return layered;
}

} // namespace

void InkRenderer::paintItem(QPainter *painter, QGraphicsItem *item, const QTransform &toDevice)
{
    paintTree(painter, item, toDevice, 1.0);
}

void InkRenderer::paintLayered(QPainter *painter, QGraphicsScene *scene, const QRectF &sceneRect,
                               const QTransform &toDevice, const QSet<QGraphicsItem *> &leaveOut)
{
    const QList<QGraphicsItem *> layered = layeredIn(scene, sceneRect);
    for (QGraphicsItem *item : layered) {
        if (!leaveOut.contains(item))
            paintItem(painter, item, toDevice);
    }
}

QRectF InkRenderer::sceneArea(const QRectF &deviceRect, const QTransform &toDevice)
{
    // Two device pixels for antialiasing that reaches past an item's bounds.
    return toDevice.inverted().mapRect(deviceRect.adjusted(-2, -2, 2, 2));
}

bool InkRenderer::hasLayeredInk(QGraphicsScene *scene, const QRectF &sceneRect)
{
    return !layeredIn(scene, sceneRect).isEmpty();
}

QImage InkRenderer::renderTile(QGraphicsScene *scene, const QRect &tileRect, const QTransform &toTiles,
                               QPainter::RenderHints hints)
{
    const QList<QGraphicsItem *> layered = layeredIn(scene, sceneArea(tileRect, toTiles));
    if (layered.isEmpty())
        return QImage();
    QImage image(tileRect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(hints);
    const QTransform toImage = toTiles * QTransform::fromTranslate(-tileRect.left(), -tileRect.top());
    for (QGraphicsItem *item : layered)
        paintItem(&painter, item, toImage);
    return image;
}
