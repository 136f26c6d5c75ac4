#include "SharpLineItem.h"

#include "PathItemGroup.h"

#include <QPainter>
#include <QtMath>

SharpLineItem::SharpLineItem(QGraphicsItem *parent)
    : BasicDrawingItem(parent)
{}

SharpLineItem::~SharpLineItem() = default;

void SharpLineItem::setPoints(const QList<QPointF> &points)
{
    prepareGeometryChange();
    m_points = points;
    m_pointBounds = QRectF();
    if (!m_points.isEmpty()) {
        qreal left = m_points.first().x(), right = left, top = m_points.first().y(), bottom = top;
        for (const QPointF &p : m_points) {
            left = qMin(left, p.x());
            right = qMax(right, p.x());
            top = qMin(top, p.y());
            bottom = qMax(bottom, p.y());
        }
        m_pointBounds = QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    if (m_points.size() < 3)
        rebuildPieces();
    else
        rebuildCurveSamples();
    update();
    PathItemGroup::childInkChanged(this);
}

void SharpLineItem::rebuildPieces()
{
    m_pieces.clear();
    qreal total = 0;
    for (int i = 1; i < m_points.size(); ++i)
        total += QLineF(m_points[i - 1], m_points[i]).length();
    const qreal s = total / 20;
    if (s <= 0)
        return;
    for (int i = 1; i < m_points.size(); ++i) {
        const QPointF a = m_points[i - 1];
        const QPointF b = m_points[i];
        const qreal length = QLineF(a, b).length();
        const QPointF step = length > 0 ? (b - a) * (s / length) : QPointF();
        QLineF piece(a, a + step);
        qreal running = 0;
        for (;;) {
            running += s;
            // A relative tolerance keeps rounding from adding a tiny extra piece.
            if (running >= length * (1 - 1e-9)) {
                piece.setP2(b);
                if (piece.length() > 0)
                    m_pieces.append(piece);
                break;
            }
            if (piece.length() > 0)
                m_pieces.append(piece);
            piece.translate(step);
        }
    }
}

void SharpLineItem::rebuildCurveSamples()
{
    m_curveSamples.clear();
    m_curveSamples.reserve(23);
    const QPointF p0 = m_points[0];
    const QPointF p1 = m_points[1];
    const QPointF p2 = m_points[2];
    m_curveSamples.append(p0);
    for (int i = 0; i <= 20; ++i) {
        const qreal t = i * 0.05;
        m_curveSamples.append((1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * p1 + t * t * p2);
    }
    m_curveSamples.append(p2);
}

QList<QLineF> SharpLineItem::drawnLines() const
{
    if (m_points.size() < 3)
        return m_pieces;
    QList<QLineF> lines;
    for (int i = 1; i < m_curveSamples.size(); ++i)
        lines.append(QLineF(m_curveSamples[i - 1], m_curveSamples[i]));
    return lines;
}

QList<qreal> SharpLineItem::lineWidths() const
{
    QList<qreal> widths;
    qreal w = scaledPen().widthF();
    const int count = drawnLines().size();
    for (int i = 0; i < count; ++i) {
        if (w > 1.5)
            w = qMax(w * 0.97, 1.5);
        widths.append(w);
    }
    return widths;
}

QRectF SharpLineItem::boundingRect() const
{
    const qreal h = halfWidth();
    // Empty list: the zero rectangle at the origin.
    return m_pointBounds.adjusted(-h, -h, h, h);
}

void SharpLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    if (PathItemGroup::inkDrawnByGroup(this, painter, widget))
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen = scaledPen();
    const QList<QLineF> lines = drawnLines();
    const QList<qreal> widths = lineWidths();
    for (int i = 0; i < lines.size(); ++i) {
        pen.setWidthF(widths[i]);
        painter->setPen(pen);
        painter->drawLine(lines[i]);
    }
}
