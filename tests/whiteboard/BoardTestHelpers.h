#pragma once

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

// Shared pieces of the whiteboard tests: synthetic scene mouse events and rendering.
namespace boardtest {

inline void sendMouse(QGraphicsScene *scene, QEvent::Type type, const QPointF &p, const QPointF &last,
                      Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(p);
    e.setLastScenePos(last);
    e.setScreenPos(p.toPoint());
    e.setLastScreenPos(last.toPoint());
    e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    if (type == QEvent::GraphicsSceneMousePress)
        e.setButtonDownScenePos(button, p);
    QApplication::sendEvent(scene, &e);
}

// A left drag from a to b in a few steps.
inline void drag(QGraphicsScene *scene, const QPointF &a, const QPointF &b, int steps = 4)
{
    sendMouse(scene, QEvent::GraphicsSceneMousePress, a, a);
    QPointF last = a;
    for (int i = 1; i <= steps; ++i) {
        const QPointF p = a + (b - a) * (double(i) / steps);
        sendMouse(scene, QEvent::GraphicsSceneMouseMove, p, last);
        last = p;
    }
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, b, b);
}

inline void rightClick(QGraphicsScene *scene, const QPointF &p)
{
    QGraphicsSceneContextMenuEvent e(QEvent::GraphicsSceneContextMenu);
    e.setScenePos(p);
    e.setScreenPos(p.toPoint());
    e.setReason(QGraphicsSceneContextMenuEvent::Mouse);
    QApplication::sendEvent(scene, &e);
}

// Paints one item at the origin of a transparent image.
inline QImage renderItem(QGraphicsItem *item, const QSize &size, bool selected = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    if (selected)
        option.state |= QStyle::State_Selected;
    item->paint(&painter, &option, nullptr);
    painter.end();
    return image;
}

// Number of pixels of column x with alpha above half.
inline int columnCoverage(const QImage &image, int x)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += qAlpha(image.pixel(x, y)) > 127 ? 1 : 0;
    return n;
}

// The largest difference of any channel between two pictures of one size (256 when the
// sizes differ).
inline int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = qMax(worst, qAbs(qRed(pa[x]) - qRed(pb[x])));
            worst = qMax(worst, qAbs(qGreen(pa[x]) - qGreen(pb[x])));
            worst = qMax(worst, qAbs(qBlue(pa[x]) - qBlue(pb[x])));
            worst = qMax(worst, qAbs(qAlpha(pa[x]) - qAlpha(pb[x])));
        }
    }
    return worst;
}

} // namespace boardtest
