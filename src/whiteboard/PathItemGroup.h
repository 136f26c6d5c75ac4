#pragma once

#include "BoardItemType.h"

#include <QBrush>
#include <QGraphicsItemGroup>
#include <QPen>

// A finished pen stroke: its curve segments and, last, its tail.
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

private:
    QPen m_pen;
    QBrush m_brush;
};
