#include "InkTiles.h"

#include <QtMath>

#include <algorithm>

InkTiles::InkTiles(qreal scale, const QPointF &phase)
    : m_scale(scale)
    , m_phase(phase)
    , m_toTiles(scale, 0, 0, scale, phase.x(), phase.y())
{}

bool InkTiles::matches(qreal scale, const QPointF &phase) const
{
    return m_scale == scale && qAbs(m_phase.x() - phase.x()) < 1e-6 && qAbs(m_phase.y() - phase.y()) < 1e-6;
}

QVector<QPoint> InkTiles::cellsIn(const QRectF &tileRect)
{
    QVector<QPoint> cells;
    if (tileRect.isEmpty())
        return cells;
    const int left = qFloor(tileRect.left() / Size);
    const int top = qFloor(tileRect.top() / Size);
    const int right = qCeil(tileRect.right() / Size) - 1;
    const int bottom = qCeil(tileRect.bottom() / Size) - 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x)
            cells.append(QPoint(x, y));
    }
    return cells;
}

QRectF InkTiles::sceneRectOf(const QPoint &cell) const
{
    return m_toTiles.inverted().mapRect(QRectF(cellRect(cell)));
}

QImage *InkTiles::tile(const QPoint &cell)
{
    auto it = m_tiles.find(cell);
    if (it == m_tiles.end())
        return nullptr;
    it->lastUse = ++m_clock;
    return &it->image;
}

void InkTiles::put(const QPoint &cell, const QImage &image)
{
    Tile &t = m_tiles[cell];
    t.image = image;
    t.lastUse = ++m_clock;
}

void InkTiles::drop(const QPoint &cell)
{
    m_tiles.remove(cell);
}

void InkTiles::trim(const QRect &keepTileRect, int maxTiles)
{
    if (m_tiles.size() <= maxTiles)
        return;
    // Outside the kept area, least recently used first.
    QVector<QPair<quint64, QPoint>> order;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (!cellRect(it.key()).intersects(keepTileRect))
            order.append({it->lastUse, it.key()});
    }
    std::sort(order.begin(), order.end(),
              [](const QPair<quint64, QPoint> &a, const QPair<quint64, QPoint> &b) { return a.first < b.first; });
    for (const auto &entry : qAsConst(order)) {
        if (m_tiles.size() <= maxTiles)
            break;
        m_tiles.remove(entry.second);
    }
}

qint64 InkTiles::bytes() const
{
    qint64 total = 0;
    for (const Tile &t : m_tiles)
        total += t.image.sizeInBytes();
    return total;
}

bool InkTiles::covers(const QRectF &tileRect) const
{
    const QVector<QPoint> cells = cellsIn(tileRect);
    for (const QPoint &cell : cells) {
        if (!m_tiles.contains(cell))
            return false;
    }
    return true;
}
