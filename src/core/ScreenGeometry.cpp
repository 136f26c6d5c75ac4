#include "ScreenGeometry.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QScreen>

namespace {
QRect s_screenOverride;

// "WxH" from the environment, for whole-program tests.
QRect environmentGeometry()
{
    const QByteArray env = qgetenv("BRASKO_SCREEN_GEOMETRY");
    const QList<QByteArray> parts = env.split('x');
    if (parts.size() == 2) {
        bool okW = false, okH = false;
        const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
        if (okW && okH && w > 0 && h > 0)
            return QRect(0, 0, w, h);
    }
    return QRect();
}

QRect screenOverride()
{
    if (s_screenOverride.isValid())
        return s_screenOverride;
    // Read once: every board item asks for the screen whenever its bounds are needed.
    static const QRect fromEnvironment = environmentGeometry();
    return fromEnvironment;
}
} // namespace

QRect ScreenGeometry::primaryScreenGeometry()
{
    const QRect o = screenOverride();
    if (o.isValid())
        return o;
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}

QRect ScreenGeometry::primaryScreenAvailableGeometry()
{
    const QRect o = screenOverride();
    if (o.isValid())
        return o;
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QPoint ScreenGeometry::centredOnScreen(const QSize &size)
{
    const QRect a = primaryScreenAvailableGeometry();
    return QPoint(a.left() + (a.width() - size.width()) / 2, a.top() + (a.height() - size.height()) / 2);
}

QPoint ScreenGeometry::placeOnScreen(const QSize &size, const QPoint &wanted, const QRect &anchor)
{
    const QRect area = primaryScreenAvailableGeometry();
    return area.isValid() ? placeInArea(area, size, wanted, anchor) : wanted;
}

QPoint ScreenGeometry::placeInArea(const QRect &area, const QSize &size, const QPoint &wanted, const QRect &anchor)
{
    const auto inside = [&](const QPoint &at) { return area.contains(QRect(at, size)); };
    // Pushed inside, the top-left corner first when the window is larger than the area.
    const auto pushed = [&](QPoint at) {
        at.setX(qMax(area.left(), qMin(at.x(), area.right() - size.width() + 1)));
        at.setY(qMax(area.top(), qMin(at.y(), area.bottom() - size.height() + 1)));
        return at;
    };
    const QPoint p = pushed(wanted);
    // Only sideways off (or no anchor): pushed in, it stays clear of the anchor.
    if (anchor.isEmpty() || p.y() == wanted.y())
        return p;
    const QPoint candidates[] = {
        {p.x(), anchor.bottom() + 1},
        {p.x(), anchor.top() - size.height()},
        {anchor.right() + 1, p.y()},
        {anchor.left() - size.width(), p.y()},
    };
    for (const QPoint &c : candidates) {
        if (inside(c))
            return c;
    }
    return p;
}

void ScreenGeometry::setScreenGeometryOverride(const QRect &geometry)
{
    s_screenOverride = geometry;
}
