#include "LayeredInkEffect.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QVarLengthArray>

namespace {
// Painters of views painting right now, with their devices (GUI thread only; a view's paint
// may start a nested one, for example a render of another view). A painter of another
// device at the same address (a scene render) is never taken for one of them.
struct Skipping
{
    const QPainter *painter;
    const QPaintDevice *device;
};

QVarLengthArray<Skipping, 4> &skippingPainters()
{
    static QVarLengthArray<Skipping, 4> painters;
    return painters;
}
} // namespace

LayeredInkEffect::LayeredInkEffect(QGraphicsItem *item)
    : m_item(item)
    , m_lastSceneRect(item->sceneBoundingRect())
{}

LayeredInkEffect::~LayeredInkEffect()
{
    // The item goes (or leaves the layer): its ink leaves the tiles.
    if (!m_lastSceneRect.isEmpty())
        emit inkChanged(m_lastSceneRect);
}

void LayeredInkEffect::noteInkChanged(const QRectF &sceneRect)
{
    m_lastSceneRect = m_item->sceneBoundingRect();
    emit inkChanged(sceneRect | m_lastSceneRect);
}

void LayeredInkEffect::beginSkipping(const QPainter *painter)
{
    endSkipping(painter);
    skippingPainters().append(Skipping{painter, painter->device()});
}

void LayeredInkEffect::endSkipping(const QPainter *painter)
{
    auto &painters = skippingPainters();
    for (int i = painters.size() - 1; i >= 0; --i) {
        if (painters[i].painter == painter)
            painters.remove(i);
    }
}

bool LayeredInkEffect::skips(const QPainter *painter)
{
    for (const Skipping &s : skippingPainters()) {
        if (s.painter == painter && s.device == painter->device())
            return true;
    }
    return false;
}

LayeredInkEffect *LayeredInkEffect::of(const QGraphicsItem *item)
{
    return qobject_cast<LayeredInkEffect *>(item->graphicsEffect());
}

void LayeredInkEffect::draw(QPainter *painter)
{
    if (skips(painter))
        return;
    drawSource(painter);
}
