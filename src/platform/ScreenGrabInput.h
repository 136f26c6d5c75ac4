#pragma once

#include <QPoint>
#include <QString>

// What the screen source reads: the display the program runs on ("x11grab", read by the
// program's own grab), from the given origin of the screen, or another FFmpeg input.
class ScreenGrabInput
{
public:
    // The input format name ("x11grab").
    static QString formatName();
    // The input address, ":display+x,y".
    static QString url(const QPoint &origin);

    // Tests read another input (for example "lavfi" and a test picture source);
    // empty names restore the screen.
    static void setOverride(const QString &formatName, const QString &url);

    // The calling thread, which grabs the screen on a schedule and sleeps in between, runs
    // ahead of the machine's other work where the system grants it: real-time scheduling at
    // the lowest priority (root, or a user with a real-time allowance), else a raised nice
    // value; false when neither is granted (it then runs as it did).
    static bool runAheadOfOtherWork();
};
