#include "BoardEraser.h"

#include "BoardItemType.h"
#include "BoardScene.h"
#include "EraserItem.h"
#include "StrokeBuilder.h"

#include <QGraphicsView>

BoardEraser::BoardEraser(BoardScene *scene, StrokeBuilder *strokes)
    : m_scene(scene)
    , m_strokes(strokes)
{
}

void BoardEraser::eraseAt(int id, const QPointF &p)
{
    QGraphicsView *view = m_scene->activeView();
    double scale = view ? view->transform().m11() : 1.0;
    if (scale <= 0)
        scale = 1.0;
    const double s = m_scene->eraserWidth() / scale;
    EraserItem *eraser = m_erasers.value(id);
    if (!eraser) {
        eraser = new EraserItem();
        eraser->setRect(QRectF(0, 0, s, s));
        eraser->touchId = id;
        m_scene->addItem(eraser);
        m_erasers.insert(id, eraser);
    }
    const double side = eraser->rect().width();
    eraser->setPos(p - QPointF(side / 2, side / 2));
    eraseUnder(eraser);
}

void BoardEraser::eraseUnder(EraserItem *eraser)
{
    const QRectF square(eraser->scenePos(), eraser->rect().size());
    const QList<QGraphicsItem *> hit = m_scene->items(square, Qt::IntersectsItemShape);
    for (QGraphicsItem *item : hit) {
        const int t = item->type();
        if (t != PathLineItemType && t != PointItemType && t != SharpLineItemType && t != SingleCurvePathItemType)
            continue;
        m_strokes->forgetItem(item);
        m_scene->removeItem(item);
        delete item;
    }
}

void BoardEraser::removeEraser(int id)
{
    EraserItem *eraser = m_erasers.take(id);
    if (!eraser)
        return;
    m_scene->removeItem(eraser);
    delete eraser;
}

void BoardEraser::removeAllErasers()
{
    const QList<int> ids = m_erasers.keys();
    for (int id : ids)
        removeEraser(id);
}
