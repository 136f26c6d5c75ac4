#pragma once

// type() numbers of the board items (QGraphicsItem::UserType + n). The same number is
// the "itemtype" attribute of the page state file. UserType + 5 belongs to no class.
enum BoardItemType {
    BasicItemType = 65536,
    ResizeableStandardPixmapItemType = 65537,
    ResizeablePixmapItemType = 65538,
    ResizeableRectItemType = 65539,
    ResizeableEllipseItemType = 65540,
    PathLineItemType = 65542,
    PathItemGroupType = 65543,
    PointItemType = 65544,
    SharpLineItemType = 65545,
    SingleCurvePathItemType = 65546,
    ResizeableLineItemType = 65547,
    ResizeableTriangleItemType = 65548
};
