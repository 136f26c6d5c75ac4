#pragma once

#include <QList>
#include <QObject>
#include <QRectF>

#include <functional>

class LayeredInkEffect;
class QGraphicsItem;
class QGraphicsScene;

// The finished ink of a page that the views' ink layers draw: stroke groups once finished,
// dots and lone tails. An item joins the layer only when no other item that is stacked
// below it overlaps it (the layer is drawn under every item the view still walks), so the
// page looks the same; the others are painted as items. Membership is marked on the item
// by a LayeredInkEffect. Works only once a layer has shown the page (activate()).
class FinishedInk : public QObject
{
    Q_OBJECT
public:
    // isLive tells items of strokes still being drawn.
    FinishedInk(QGraphicsScene *scene, std::function<bool(const QGraphicsItem *)> isLive);
    ~FinishedInk() override;

    QGraphicsScene *scene() const { return m_scene; }
    bool isActive() const { return m_active; }
    // The first layer showing the page: sorts every item of the page.
    void activate();
    // Sorts every item of the page again (a page loaded into the scene).
    void rescan();

    // A stroke ended: its group, lone tail and dot (any may be null).
    void strokeFinished(const QList<QGraphicsItem *> &items);
    // A shape was moved or resized: ink above it that it now overlaps leaves the layer.
    void shapeSettled(QGraphicsItem *shape);
    // A finished item of the layer (or one that should not be in it any more).
    void release(QGraphicsItem *item);

    // Whether item is a kind of ink the layer can hold, finished and on the page itself.
    bool isFinishedInk(const QGraphicsItem *item) const;
    static bool isLayered(const QGraphicsItem *item);

    // From the effects: the layer's ink changed within sceneRect.
    void noteChange(const QRectF &sceneRect);

signals:
    // Ink of the layer appeared, changed or went within sceneRect. added: an item that
    // joined on top (its ink may be drawn over the tiles), or null.
    void inkChanged(const QRectF &sceneRect, LayeredInkEffect *added);
    // Every item was sorted again: the tiles start over.
    void inkReset();

private:
    void adopt(QGraphicsItem *item, bool announce);
    LayeredInkEffect *newEffect(QGraphicsItem *item);
    bool overlappedFromBelow(QGraphicsItem *item) const;

    QGraphicsScene *m_scene;
    std::function<bool(const QGraphicsItem *)> m_isLive;
    bool m_active = false;
};
