#pragma once

#include "BoardItemType.h"

#include <QBrush>
#include <QGraphicsItemGroup>
#include <QPen>
#include <QPixmapCache>
#include <QTransform>

// A finished pen stroke: its curve segments and, last, its tail.
//
// Once the stroke is finished (setInkCached), a view paints the group's ink from one pixmap
// rendered at the view's transform; the children then draw nothing on that view. The
// pixmap lives in QPixmapCache (limit raised once, see inkCacheLimitKb()) and is rendered
// again after a zoom (once the new zoom is painted a second time), a fractional pan or any
// change of the children. Painting without a
// view widget (QGraphicsScene::render for saves and the map) never uses it: the children
// paint themselves as before.
class PathItemGroup : public QGraphicsItemGroup
{
public:
    explicit PathItemGroup(QGraphicsItem *parent = nullptr);
    ~PathItemGroup() override;

    int type() const override { return PathItemGroupType; }

    void setPen(const QPen &pen) { m_pen = pen; }
    void setBrush(const QBrush &brush) { m_brush = brush; }
    QPen pen() const { return m_pen; }
    QBrush brush() const { return m_brush; }

    // Marks the stroke finished: from now on views paint its ink from the cache.
    void setInkCached(bool cached);
    bool isInkCached() const { return m_inkCached; }
    // Whether the last paint on a view drew the ink from the pixmap.
    bool lastPaintFromCache() const { return m_paintedFromCache; }

    // When cached: the bounds of all children (a tail that grew after joining is included).
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // For a child's paint(): true when its group has drawn the child's ink on this painter.
    static bool inkDrawnByGroup(const QGraphicsItem *child, const QPainter *painter, const QWidget *widget);
    // For a child whose geometry changed.
    static void childInkChanged(const QGraphicsItem *child);

    // The QPixmapCache limit (KB) set once by the first group; largest cached ink in device pixels.
    static int inkCacheLimitKb();
    static constexpr int MaxCachedPixels = 2048 * 2048;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool drawsInk(const QTransform &world, const QPainter *painter, const QWidget *widget) const;
    void updateInkRect(const QGraphicsItem *leaving = nullptr);
    quint64 inkSignature() const;
    void paintChildren(QPainter *painter, const QTransform &base) const;

    QPen m_pen;
    QBrush m_brush;
    bool m_inkCached = false;
    QRectF m_inkRect;
    // The cached pixmap and what it was rendered for.
    QPixmapCache::Key m_cacheKey;
    const QWidget *m_cacheWidget = nullptr;
    QTransform m_cacheTransform;
    QPoint m_cacheTopLeft;
    quint64 m_cacheSignature = 0;
    // The last paint: children skip their ink when it came from the pixmap.
    const QWidget *m_paintWidget = nullptr;
    QTransform m_paintWorld;
    bool m_paintedFromCache = false;
    // The last transform met without a matching pixmap.
    const QWidget *m_lastWidget = nullptr;
    QTransform m_lastWorld;
};
