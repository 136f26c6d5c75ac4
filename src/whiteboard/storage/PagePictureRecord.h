#pragma once

#include <QBrush>
#include <QImage>
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QPicture>
#include <QRectF>
#include <QTransform>
#include <QVector>

class QGraphicsScene;

// What a page looks like, taken quickly on the GUI thread so that the picture can be drawn
// on another thread: the background and every visible item in stacking order. Strokes
// are kept as geometry; any other item as its recorded paint commands.
class PagePictureRecord
{
public:
    // source: the scene area to draw; the picture is drawn into target size with one
    // scale factor from the top-left corner (as QGraphicsScene::render with KeepAspectRatio).
    static PagePictureRecord capture(QGraphicsScene *scene, const QRectF &source);

    // Draws the record over painter's device within target.
    void draw(QPainter *painter, const QRectF &target) const;

    bool isEmpty() const { return m_entries.isEmpty() && m_background.style() == Qt::NoBrush; }

private:
    struct Entry
    {
        enum Kind { Path, Lines, Recorded };
        Kind kind = Recorded;
        QTransform transform;
        qreal opacity = 1.0;
        QPen pen;
        QPainterPath path;
        QVector<QLineF> lines;
        QVector<qreal> widths;
        QPicture picture;
    };

    QRectF m_source;
    QBrush m_background;
    QVector<Entry> m_entries;
};
