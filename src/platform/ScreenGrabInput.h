#pragma once

#include <QPoint>
#include <QString>

// What FFmpeg opens to read the screen: the X11 grab input of the display the program
// runs on, starting at the given origin of the screen.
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
};
