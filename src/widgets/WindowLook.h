#pragma once

class QRegion;
class QWidget;

// How the program's frameless windows look and where they go on a plain X server.
class WindowLook
{
public:
    WindowLook() = delete;

    // A round or see-through window. With a compositing manager: a translucent background, as
    // the window asks. Without one (a transparent pixel would show black), the window paints
    // opaquely and is cut to what it paints, so the desktop shows around its shape; the shape
    // follows the window's size, style and layout.
    static void setTranslucent(QWidget *window);
    // Recomputes the shape now (a window whose painted outline changed without a resize).
    static void updateShape(QWidget *window);
    // The region of w's pixels that its painting covers (half opaque or more).
    static QRegion paintedRegion(QWidget *w);

    // Centres a window the window system would otherwise leave at the screen's corner.
    static void centreOnScreen(QWidget *window);
};
