#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// The floating bars kept above every window (the start bar and its expand bar). A window the
// program places keeps clear of those shown, so that none of its controls lies under them.
class BarsOnTop
{
public:
    BarsOnTop() = delete;

    // bar is kept on top from now on (until it is destroyed).
    static void add(QWidget *bar);
    // The shown bars, as they stand on the screen.
    static QRect shownArea(const QRect &column);
    // Where a window standing at frame goes to cover none of the shown bars: straight up above
    // them, else straight down below them, the nearer that lies inside screen; frame's own place
    // when it covers none or fits on neither side.
    static QPoint clearOf(const QRect &frame, const QRect &screen);
};
