#pragma once

#include <QGraphicsEffect>
#include <QRectF>

// Marks a finished ink item (a stroke group, a dot or a lone tail) as drawn by the views' ink
// layers. While a view with a layer paints its items, the item and its children are skipped
// (the layer has drawn them already, under everything else); every other painting (other
// views, scene renders for saves and the map) draws them unchanged.
class LayeredInkEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit LayeredInkEffect(QGraphicsItem *item);
    ~LayeredInkEffect() override;

    QGraphicsItem *item() const { return m_item; }
    // The item's ink changed within sceneRect (old and new extent).
    void noteInkChanged(const QRectF &sceneRect);
    // The scene rectangle last reported for the item.
    QRectF lastSceneRect() const { return m_lastSceneRect; }
    void setLastSceneRect(const QRectF &rect) { m_lastSceneRect = rect; }

    // The painter of a view whose layer holds the ink, between its background and foreground.
    static void beginSkipping(const QPainter *painter);
    static void endSkipping(const QPainter *painter);
    static bool skips(const QPainter *painter);

    // The effect on item, or none.
    static LayeredInkEffect *of(const QGraphicsItem *item);

signals:
    // The item's ink changed within sceneRect; also when the item goes or leaves the layer.
    void inkChanged(const QRectF &sceneRect);

protected:
    void draw(QPainter *painter) override;

private:
    QGraphicsItem *m_item;
    QRectF m_lastSceneRect;
};
