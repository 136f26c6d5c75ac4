#include "X11Connection.h"

#include <X11/Xlib.h>

#include <map>
#include <mutex>

namespace {

// Xlib has one error handler per process, while traps live on many threads. The handler goes in
// with the first trap and out with the last one, whatever order the traps end in: meanwhile it
// ignores errors of the displays trapped and hands every other error to the handler it found.
// Out again, it leaves no pointer into a plug-in that its host may unload.
std::mutex g_trapsMutex;
std::map<Display *, int> g_trapped;
XErrorHandler g_previous = nullptr;

int onError(Display *display, XErrorEvent *error)
{
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_trapsMutex);
        if (g_trapped.count(display))
            return 0;
        previous = g_previous;
    }
    return previous ? previous(display, error) : 0;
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
    if (!m_display)
        return;
    std::lock_guard<std::mutex> lock(g_trapsMutex);
    if (g_trapped.empty()) {
        const XErrorHandler found = XSetErrorHandler(onError);
        if (found != onError)
            g_previous = found;
    }
    ++g_trapped[m_display];
}

X11Connection::ErrorTrap::~ErrorTrap()
{
    if (!m_display)
        return;
    XSync(m_display, False);
    std::lock_guard<std::mutex> lock(g_trapsMutex);
    if (--g_trapped[m_display] == 0)
        g_trapped.erase(m_display);
    if (g_trapped.empty()) {
        // A handler put in after this one stays; this one still hands its errors on.
        const XErrorHandler current = XSetErrorHandler(g_previous);
        if (current != onError)
            XSetErrorHandler(current);
    }
}
