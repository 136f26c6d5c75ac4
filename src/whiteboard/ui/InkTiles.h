#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTransform>

inline uint qHash(const QPoint &p, uint seed = 0) noexcept
{
    return ::qHash((quint64(quint32(p.x())) << 32) | quint32(p.y()), seed);
}

// Tiles of finished ink rendered for one zoom and sub-pixel phase: tile space is the scene
// scaled by the zoom and shifted by the phase (the view's translation less whole pixels), cut
// into squares of Size device pixels. A tile with no ink holds a null image.
class InkTiles
{
public:
    static constexpr int Size = 128;

    InkTiles() = default;
    InkTiles(qreal scale, const QPointF &phase);

    bool isValid() const { return m_scale > 0; }
    bool matches(qreal scale, const QPointF &phase) const;
    qreal scale() const { return m_scale; }
    QPointF phase() const { return m_phase; }
    // Scene to tile space.
    QTransform toTiles() const { return m_toTiles; }

    static QRect cellRect(const QPoint &cell) { return QRect(cell * Size, QSize(Size, Size)); }
    // The cells meeting a rectangle of tile space.
    static QVector<QPoint> cellsIn(const QRectF &tileRect);
    QRectF sceneRectOf(const QPoint &cell) const;

    bool has(const QPoint &cell) const { return m_tiles.contains(cell); }
    // The tile's image (null: no ink), counted as used now.
    QImage *tile(const QPoint &cell);
    void put(const QPoint &cell, const QImage &image);
    void drop(const QPoint &cell);
    // Drops the tiles farthest from keep until at most maxTiles are left.
    void trim(const QRect &keepTileRect, int maxTiles);
    void clear() { m_tiles.clear(); }
    int count() const { return m_tiles.size(); }
    qint64 bytes() const;
    QList<QPoint> cells() const { return m_tiles.keys(); }
    // Whether every cell meeting tileRect is present.
    bool covers(const QRectF &tileRect) const;

private:
    struct Tile
    {
        QImage image;
        quint64 lastUse = 0;
    };
    qreal m_scale = 0;
    QPointF m_phase;
    QTransform m_toTiles;
    QHash<QPoint, Tile> m_tiles;
    quint64 m_clock = 0;
};
