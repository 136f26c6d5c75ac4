#pragma once

#include "ResizeableRectItem.h"

#include <QPixmap>

// A subject picture stamp chosen by its subject picture number (1000 to 5016).
class ResizeableStandardPixmapItem : public ResizeableRectItem
{
    Q_OBJECT
public:
    explicit ResizeableStandardPixmapItem(QGraphicsItem *parent = nullptr);
    ~ResizeableStandardPixmapItem() override;

    void setPixmapType(int type);
    int pixmapType() const { return m_pixmapType; }
    QPixmap pixmap() const { return m_pixmap; }
    // The picture of a subject picture number; empty outside the five groups.
    static QString pixmapPathForType(int type);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ResizeableStandardPixmapItemType; }

private:
    int m_pixmapType = -1;
    QPixmap m_pixmap;
};
