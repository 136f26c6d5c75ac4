#include "PathItemGroup.h"

PathItemGroup::PathItemGroup(QGraphicsItem *parent)
    : QGraphicsItemGroup(parent)
{
}

PathItemGroup::~PathItemGroup() = default;
