#pragma once

#include "X11Connection.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

// What the X server itself holds of the program's windows, read on a connection of the test's
// own: where a window is, whether it is mapped, and the stacking order of the screen's
// top-level windows (a window under a reparenting window manager stacks by its frame). A window
// that goes while it is read (a frame the window manager drops) reads as not there.
class XWindowTree
{
public:
    XWindowTree();
    ~XWindowTree();
    XWindowTree(const XWindowTree &) = delete;
    XWindowTree &operator=(const XWindowTree &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // The window's own area on the screen (inside any frame); empty when there is none.
    QRect geometry(const QWidget *w) const;
    // Mapped, and every window it lies in too.
    bool isViewable(const QWidget *w) const;
    // The place in the stacking order of the top-level window that holds w: higher is above;
    // -1 when the server does not know it.
    int stackingIndex(const QWidget *w) const;
    // A window manager runs on the screen (it names its check window on the root).
    bool hasWindowManager() const;

private:
    unsigned long topLevelOf(unsigned long window) const;

    X11Connection m_connection;
    Display *m_display = m_connection.display();
    X11Connection::ErrorTrap m_trap{m_display};
};

// The screen's area as ffmpeg's x11grab takes it from the X server (the test's DISPLAY), kept as
// <bin>/screenshots/<name>.png, without the pointer; a null image when the grab failed.
QImage x11grab(const QRect &area, const QString &name);
// The same, taken again until something is painted there (more than one colour): a window of
// another program is found before it is painted, and a click it has not painted for may miss it.
// area is read again at each try; a null image when nothing was painted within timeoutMs.
QImage x11grabPainted(const std::function<QRect()> &area, const QString &name, int timeoutMs);
