#include "PagePictureRecord.h"

#include "BoardItemType.h"
#include "SharpLineItem.h"
#include "SingleCurvePathItem.h"

#include <QGraphicsItem>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

PagePictureRecord PagePictureRecord::capture(QGraphicsScene *scene, const QRectF &source)
{
    PagePictureRecord r;
    r.m_source = source;
    r.m_background = scene->backgroundBrush();
    if (r.m_background.style() == Qt::TexturePattern) {
        // An image texture: no pixmap is used off the GUI thread.
        QBrush brush(r.m_background.textureImage());
        brush.setTransform(r.m_background.transform());
        r.m_background = brush;
    }
    const QList<QGraphicsItem *> items = scene->items(source, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder);
    r.m_entries.reserve(items.size());
    for (QGraphicsItem *item : items) {
        if (!item->isVisible() || (item->flags() & QGraphicsItem::ItemHasNoContents))
            continue;
        const qreal opacity = item->effectiveOpacity();
        if (opacity <= 0.0)
            continue;
        // A group draws nothing of its own unless selected.
        if (item->type() == QGraphicsItemGroup::Type || item->type() == PathItemGroupType) {
            if (!item->isSelected())
                continue;
        }
        Entry e;
        e.transform = item->sceneTransform();
        e.opacity = opacity;
        if (item->type() == SingleCurvePathItemType) {
            const auto *curve = static_cast<SingleCurvePathItem *>(item);
            e.kind = Entry::Path;
            e.pen = curve->scaledPen();
            e.path = curve->path();
        } else if (item->type() == SharpLineItemType) {
            const auto *line = static_cast<SharpLineItem *>(item);
            e.kind = Entry::Lines;
            e.pen = line->scaledPen();
            const QList<QPointF> samples = line->curveSamples();
            if (line->points().size() < 3) {
                const QList<QLineF> pieces = line->pieces();
                e.lines = QVector<QLineF>(pieces.begin(), pieces.end());
            } else {
                for (int i = 1; i < samples.size(); ++i)
                    e.lines.append(QLineF(samples[i - 1], samples[i]));
            }
            const QList<qreal> widths = line->lineWidths();
            e.widths = QVector<qreal>(widths.begin(), widths.end());
        } else {
            e.kind = Entry::Recorded;
            QStyleOptionGraphicsItem option;
            option.state = QStyle::State_None;
            if (item->isSelected())
                option.state |= QStyle::State_Selected;
            if (item->isEnabled())
                option.state |= QStyle::State_Enabled;
            option.exposedRect = item->boundingRect();
            QPainter p(&e.picture);
            item->paint(&p, &option, nullptr);
            p.end();
        }
        r.m_entries.append(e);
    }
    return r;
}

void PagePictureRecord::draw(QPainter *painter, const QRectF &target) const
{
    if (m_source.isEmpty() || target.isEmpty())
        return;
    const qreal ratio = qMin(target.width() / m_source.width(), target.height() / m_source.height());
    const QTransform base = QTransform()
                                .translate(target.left(), target.top())
                                .scale(ratio, ratio)
                                .translate(-m_source.left(), -m_source.top());
    painter->save();
    painter->setClipRect(target);
    painter->setTransform(base, true);
    const QTransform outer = painter->transform();
    if (m_background.style() != Qt::NoBrush) {
        painter->setBrushOrigin(0, 0);
        painter->fillRect(m_source, m_background);
    }
    for (const Entry &e : m_entries) {
        painter->setTransform(e.transform * outer);
        painter->setOpacity(e.opacity);
        switch (e.kind) {
        case Entry::Path:
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(e.pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(e.path);
            break;
        case Entry::Lines: {
            painter->setRenderHint(QPainter::Antialiasing, true);
            QPen pen = e.pen;
            for (int i = 0; i < e.lines.size() && i < e.widths.size(); ++i) {
                pen.setWidthF(e.widths[i]);
                painter->setPen(pen);
                painter->drawLine(e.lines[i]);
            }
            break;
        }
        case Entry::Recorded:
            painter->save();
            painter->drawPicture(0, 0, e.picture);
            painter->restore();
            break;
        }
    }
    painter->restore();
}
