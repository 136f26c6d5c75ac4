#include "InkWalk.h"

#include "FinishedInk.h"

#include <QGraphicsEffect>
#include <QGraphicsItem>
#include <QGraphicsScene>

bool InkWalk::rects(QGraphicsScene *scene, const QTransform &viewTransform, const QRect &area, QVector<QRect> *out)
{
    out->clear();
    // Every item, unsorted: no index walk and no sorting.
    const QList<QGraphicsItem *> items = scene->items(Qt::SortOrder(-1));
    int count = 0;
    for (QGraphicsItem *item : items) {
        if (item->parentItem() || !item->isVisible() || FinishedInk::isLayered(item))
            continue;
        if (++count > MaxItems)
            return false;
        QRectF bounds = item->boundingRect() | item->childrenBoundingRect();
        QGraphicsEffect *effect = item->graphicsEffect();
        if (effect && effect->isEnabled())
            bounds = effect->boundingRectFor(bounds);
        const QRect device = item->deviceTransform(viewTransform)
                                 .mapRect(bounds)
                                 .toAlignedRect()
                                 .adjusted(-Margin, -Margin, Margin, Margin) &
                             area;
        if (!device.isEmpty())
            out->append(device);
    }
    *out = merged(*out);
    if (out->size() > MaxRects) {
        QRect all;
        for (const QRect &r : qAsConst(*out))
            all |= r;
        *out = {all};
    }
    return true;
}

QVector<QRect> InkWalk::merged(QVector<QRect> rects)
{
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < rects.size(); ++i) {
            for (int j = rects.size() - 1; j > i; --j) {
                if (rects[i].intersects(rects[j])) {
                    rects[i] |= rects[j];
                    rects.remove(j);
                    again = true;
                }
            }
        }
    }
    return rects;
}
