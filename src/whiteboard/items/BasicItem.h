#pragma once

#include <QGraphicsItem>
#include <QPen>

// Base of the board's drawing, shape and picture items. Holds no data.
class BasicItem : public QGraphicsItem
{
public:
    explicit BasicItem(QGraphicsItem *parent = nullptr);
    ~BasicItem() override;

    // A blue disc with a white disc of two thirds its size in the middle.
    static void paintHandle(QPainter *painter, QRectF rect);
    // Dashed one-pixel frame along the rectangle.
    static void paintSelectionFrame(QPainter *painter, const QRectF &rect);

    // Stored pen widths are for a screen 960 units wide; painting scales them
    // by the primary screen's width over 960.
    static QPen scaledPenOf(const QPen &pen);
    // Half the painted width, 0 for a pen of style no pen.
    static qreal halfPenWidth(const QPen &pen);
};
