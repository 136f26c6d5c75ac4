#pragma once

#include <QList>

class QColor;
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
    // The same for a window with areas that take a tap anywhere on them: an icon-only bar, a
    // button over a video. Cut to its painted pixels, a tap between the strokes of an icon would
    // fall through to what lies below. Without a compositing manager each of `areas` (the window
    // itself for all of it) that is shown gets the bars' face beneath what the window paints,
    // its outline rounded by radius, and belongs to the shape. With one, the window is only
    // translucent, as above.
    static void setTranslucent(QWidget *window, const QList<QWidget *> &areas, int radius);
    // Recomputes the shape now (a window whose painted outline changed without a resize).
    static void updateShape(QWidget *window);
    // The region of w's pixels that its painting covers (half opaque or more).
    static QRegion paintedRegion(QWidget *w);
    // The opaque face of the program's floating bars (the expand bar's, the style bar's, the
    // camera bar's), and the radius of its corners.
    static QColor barFace();
    static constexpr int barFaceRadius = 12;

    // Centres a window the window system would otherwise leave at the screen's corner, clear of
    // the bars kept on top (BarsOnTop).
    static void centreOnScreen(QWidget *window);
    // The same at each show, once the window has its size: for windows sized only when shown
    // (the choosers), which a dialog would otherwise put off the centre by a frame it guesses.
    static void centreWhenShown(QWidget *window);
};
