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

void ScreenGeometry::setScreenGeometryOverride(const QRect &geometry)
{
    s_screenOverride = geometry;
}
