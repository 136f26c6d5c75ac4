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
    // Where a window of size goes when its owner would put it at wanted (its top-left corner)
    // beside anchor (the window or button it opens from, on the screen): wanted when the window
    // fits in the available area there. Reaching past a side only, it is pushed in. Reaching
    // past the top or the bottom, it goes below the anchor, else above it, else beside it
    // (right, then left), the first place that fits; pushed in when none does or there is no
    // anchor (an empty one).
    static QPoint placeOnScreen(const QSize &size, const QPoint &wanted, const QRect &anchor = QRect());
    // The same inside area.
    static QPoint placeInArea(const QRect &area, const QSize &size, const QPoint &wanted, const QRect &anchor);
    static void setScreenGeometryOverride(const QRect &geometry);
};
