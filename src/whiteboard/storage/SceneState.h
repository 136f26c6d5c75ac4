#pragma once

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QLineF>
#include <QList>
#include <QPair>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

// The page state record and its item records: plain values, no graphics items.

inline QPen sceneStateDefaultPen()
{
    QPen pen;
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

struct BaseItemState
{
    int type = -1;
    QTransform transform;
    QRectF rect;
    QPointF pos;
};

struct DrawingItemState : BaseItemState
{
    QPen pen = sceneStateDefaultPen();
    QBrush brush;
};

// An item record of a page file as it was found: its attributes in file order, written back
// as they were when the page is saved. hidesContent: the page shows less without it (false for a
// picture whose copy is not there: nothing of it could be shown).
struct KeptRecord
{
    QVector<QPair<QString, QString>> attributes;
    bool hidesContent = true;
};

// An inserted picture. filePath names the picture file; data holds its bytes when the
// page was collected, so that the writer keeps a copy beside the page files. found: the
// record as read from a page file, kept when the picture cannot be put up.
struct PixmapItemState : BaseItemState
{
    QString filePath;
    QByteArray data;
    KeptRecord found;
};

struct StandardPixmapItemState : BaseItemState
{
    int standardPixmap = -1;
};

struct RectShapeItemState : DrawingItemState
{};

struct ResizeableLineItemState : DrawingItemState
{
    QLineF line;
};

struct ResizeableTriangleItemState : DrawingItemState
{
    QPointF p1;
    QPointF p2;
    QPointF p3;
};

struct CurveSegment
{
    QPointF start;
    QPointF end;
    QPointF control;
};

struct PathItemGroupState : DrawingItemState
{
    QVector<CurveSegment> segments;
};

struct SharpLineItemState : DrawingItemState
{
    QList<QPointF> points;
};

struct PointItemState : DrawingItemState
{
    QPointF point;
};

struct SceneState
{
    int id = -1;
    QDateTime createTime;
    QDateTime updateTime;
    int bgStyle = -1;
    QColor bgColor;
    QRectF rect;
    QPen pen = sceneStateDefaultPen();
    QBrush brush;
    QTransform transform;
    QVector<PixmapItemState> pixmapItems;
    QVector<StandardPixmapItemState> standardPixmapItems;
    QVector<RectShapeItemState> rectShapeItems;
    QVector<ResizeableLineItemState> lineItems;
    QVector<ResizeableTriangleItemState> triangleItems;
    QVector<PathItemGroupState> pathItemGroups;
    QVector<SharpLineItemState> sharpLineItems;
    QVector<PointItemState> pointItems;
    // The item records the reader read past (of a kind this version does not know, a number out
    // of bounds, a picture it does not take), in file order: the writer writes them back after
    // the others, as they were found.
    QVector<KeptRecord> keptRecords;
    // The file held more than this record and its kept records: the items beyond the allowance,
    // what follows an XML error or nesting beyond the bound were not read. Such a page is never
    // saved over its file.
    bool readInPart = false;
};
