#include "X11WindowSystem.h"

#include "WideString.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
WindowSystem *g_current = nullptr;

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// One display connection per call, errors (a window gone meanwhile) ignored while it is open.
class Connection
{
public:
    Connection()
        : m_display(XOpenDisplay(nullptr))
    {
        if (m_display)
            m_previous = XSetErrorHandler(ignoreErrors);
    }
    ~Connection()
    {
        if (!m_display)
            return;
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
        XCloseDisplay(m_display);
    }
    Display *display() const { return m_display; }

private:
    Display *m_display;
    int (*m_previous)(Display *, XErrorEvent *) = nullptr;
};

Window toWindow(HWND window)
{
    return Window(reinterpret_cast<uintptr_t>(window));
}

HWND toHandle(Window window)
{
    return reinterpret_cast<HWND>(uintptr_t(window));
}

std::string titleOf(Display *display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == utf8) {
        title.assign(reinterpret_cast<char *>(data), count);
    } else {
        char *name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    if (data)
        XFree(data);
    return title;
}

long wmState(Display *display, Window window)
{
    const Atom state = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, window, state, 0, 2, False, state, &type, &format, &count, &after, &data) ==
            Success &&
        data && count >= 1 && format == 32)
        value = reinterpret_cast<long *>(data)[0];
    if (data)
        XFree(data);
    return value;
}

} // namespace

WindowSystem *WindowSystem::current()
{
    static X11WindowSystem x11;
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_current ? g_current : &x11;
}

void WindowSystem::setCurrent(WindowSystem *system)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_current = system;
}

HWND X11WindowSystem::FindWindowW(LPCWSTR, LPCWSTR title)
{
    Connection connection;
    Display *display = connection.display();
    if (!display || !title)
        return nullptr;
    const std::string wanted = wideToUtf8(title);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    HWND found = nullptr;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            if (titleOf(display, children[i]) == wanted)
                found = toHandle(children[i]);
        }
        if (children)
            XFree(children);
    }
    return found;
}

BOOL X11WindowSystem::IsIconic(HWND window)
{
    Connection connection;
    return connection.display() && wmState(connection.display(), toWindow(window)) == IconicState;
}

BOOL X11WindowSystem::IsWindowVisible(HWND window)
{
    Connection connection;
    XWindowAttributes attributes;
    return connection.display() && XGetWindowAttributes(connection.display(), toWindow(window), &attributes) &&
           attributes.map_state == IsViewable;
}

BOOL X11WindowSystem::ShowWindow(HWND window, int show)
{
    Connection connection;
    if (!connection.display())
        return FALSE;
    if (show == SW_HIDE)
        XUnmapWindow(connection.display(), toWindow(window));
    else
        XMapRaised(connection.display(), toWindow(window));
    return TRUE;
}

BOOL X11WindowSystem::FlashWindow(HWND window, BOOL invert)
{
    Connection connection;
    if (!connection.display())
        return FALSE;
    XWMHints *hints = XGetWMHints(connection.display(), toWindow(window));
    XWMHints fresh = {};
    XWMHints *use = hints ? hints : &fresh;
    if (invert)
        use->flags |= XUrgencyHint;
    else
        use->flags &= ~XUrgencyHint;
    XSetWMHints(connection.display(), toWindow(window), use);
    if (hints)
        XFree(hints);
    return TRUE;
}

BOOL X11WindowSystem::SetForegroundWindow(HWND window)
{
    Connection connection;
    Display *display = connection.display();
    if (!display)
        return FALSE;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = toWindow(window);
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: the request is the user's
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(display, toWindow(window));
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, toWindow(window), &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(display, toWindow(window), RevertToParent, CurrentTime);
    return TRUE;
}

HWND X11WindowSystem::GetLastActivePopup(HWND window)
{
    Connection connection;
    Display *display = connection.display();
    if (!display)
        return window;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    HWND popup = window;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        // The topmost viewable window that is transient for this one.
        for (unsigned int i = count; i-- > 0;) {
            Window owner = 0;
            XWindowAttributes attributes;
            if (XGetTransientForHint(display, children[i], &owner) && owner == toWindow(window) &&
                XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
                popup = toHandle(children[i]);
                break;
            }
        }
        if (children)
            XFree(children);
    }
    return popup;
}

BOOL X11WindowSystem::BringWindowToTop(HWND window)
{
    Connection connection;
    if (!connection.display())
        return FALSE;
    XRaiseWindow(connection.display(), toWindow(window));
    return TRUE;
}
