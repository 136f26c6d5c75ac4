#pragma once

#include "BoardScene.h"
#include "FingerEvents.h"
#include "PathItemGroup.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"

#include <QPen>
#include <QRandomGenerator>
#include <QTouchEvent>
#include <QVector>

// A crowded page for the benches: finished strokes of five curve segments and a tail,
// spread over a 5760x3240 page.
inline void addBenchStrokes(BoardScene *scene, int strokes, quint32 seed)
{
    QRandomGenerator rng(seed);
    const QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (int s = 0; s < strokes; ++s) {
        auto *group = new PathItemGroup();
        group->setPen(pen);
        QPointF p(rng.bounded(5600.0), rng.bounded(3100.0));
        for (int i = 0; i < 5; ++i) {
            const QPointF c = p + QPointF(rng.bounded(20.0), rng.bounded(20.0));
            const QPointF e = c + QPointF(rng.bounded(20.0), rng.bounded(20.0));
            auto *seg = new SingleCurvePathItem(c, p, e);
            seg->setPen(pen);
            group->addToGroup(seg);
            p = e;
        }
        auto *tail = new SharpLineItem();
        tail->setPen(pen);
        tail->setPoints({p, p + QPointF(3, 2), p + QPointF(6, 1)});
        group->addToGroup(tail);
        scene->addItem(group);
        group->setInkCached(true);
    }
}
