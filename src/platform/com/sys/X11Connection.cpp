#include "X11Connection.h"

#include <X11/Xlib.h>

namespace {

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

X11Connection::X11Connection()
    : m_display(XOpenDisplay(nullptr))
{
    if (m_display)
        XSetIOErrorExitHandler(m_display, &X11Connection::onBroken, this);
}

X11Connection::~X11Connection()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// Xlib marks the display dead when this handler returns; later calls on it do nothing.
void X11Connection::onBroken(Display *, void *self)
{
    static_cast<X11Connection *>(self)->m_broken = true;
}

X11Connection::ErrorTrap::ErrorTrap(Display *display)
    : m_display(display)
{
    if (m_display)
        m_previous = reinterpret_cast<void (*)()>(XSetErrorHandler(ignoreErrors));
}

X11Connection::ErrorTrap::~ErrorTrap()
{
    if (!m_display)
        return;
    XSync(m_display, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previous));
}
