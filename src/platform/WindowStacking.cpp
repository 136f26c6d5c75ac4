#include "WindowStacking.h"

#include <QX11Info>

#include <xcb/xcb.h>

void WindowStacking::sendNow()
{
    if (QX11Info::isPlatformX11())
        xcb_flush(QX11Info::connection());
}
