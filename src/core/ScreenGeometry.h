#pragma once

#include <QRect>

// The primary screen's geometry, which tests can fix (the offscreen platform has one
// 800x600 screen; BRASKO_SCREEN_GEOMETRY="WxH" fixes it for whole-program tests).
class ScreenGeometry
{
public:
    ScreenGeometry() = delete;

    static QRect primaryScreenGeometry();
    static QRect primaryScreenAvailableGeometry();
    // The top-left corner of a window of size centred in the available area.
    static QPoint centredOnScreen(const QSize &size);
    static void setScreenGeometryOverride(const QRect &geometry);
};
