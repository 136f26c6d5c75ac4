#include "X11WindowSystem.h"

#include "WideString.h"
#include "X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_mutex;
WindowSystem *g_current = nullptr;

// One connection per call, protocol errors (a window gone meanwhile) ignored while it is open.
class Connection
{
public:
    Connection()
        : m_trap(m_connection.display())
    {}
    Display *display() const { return m_connection.display(); }

private:
    X11Connection m_connection;
    X11Connection::ErrorTrap m_trap;
};

Window toWindow(HWND window)
{
    return Window(reinterpret_cast<uintptr_t>(window));
}

HWND toHandle(Window window)
{
    return reinterpret_cast<HWND>(uintptr_t(window));
}

Atom atom(Display *display, const char *name)
{
    return XInternAtom(display, name, False);
}

// A property that holds a list of 32-bit values (windows, atoms, numbers).
std::vector<unsigned long> listProperty(Display *display, Window window, Atom property, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 65536, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && actual == type && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

std::string titleOf(Display *display, Window window)
{
    const Atom utf8 = atom(display, "UTF8_STRING");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, atom(display, "_NET_WM_NAME"), 0, 1024, False, utf8, &type, &format,
                           &count, &after, &data) == Success &&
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
    const Atom state = atom(display, "WM_STATE");
    const std::vector<unsigned long> values = listProperty(display, window, state, state);
    return values.empty() ? -1 : long(values[0]);
}

// The window manager's client window inside a top-level window: the top-level itself when it carries
// WM_STATE, else the first window below it that does (a reparenting window manager's frame holds
// the client); the top-level itself when none does (no window manager).
Window clientOf(Display *display, Window top)
{
    if (wmState(display, top) >= 0)
        return top;
    std::vector<Window> pending{top};
    for (size_t i = 0; i < pending.size() && i < 256; ++i) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, pending[i], &root, &parent, &children, &count))
            continue;
        for (unsigned int c = 0; c < count; ++c) {
            if (wmState(display, children[c]) >= 0) {
                const Window found = children[c];
                XFree(children);
                return found;
            }
            pending.push_back(children[c]);
        }
        if (children)
            XFree(children);
    }
    return top;
}

// Every top-level client window, top of the stack first: the window manager's list
// (_NET_CLIENT_LIST_STACKING, else _NET_CLIENT_LIST), then the clients found below the root's
// children that the list lacks (withdrawn windows, or no window manager at all).
std::vector<Window> clientWindows(Display *display)
{
    const Window root = DefaultRootWindow(display);
    std::vector<unsigned long> listed =
        listProperty(display, root, atom(display, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    if (listed.empty())
        listed = listProperty(display, root, atom(display, "_NET_CLIENT_LIST"), XA_WINDOW);
    std::vector<Window> clients(listed.rbegin(), listed.rend());
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = count; i-- > 0;) {
            const Window client = clientOf(display, children[i]);
            if (std::find(clients.begin(), clients.end(), client) == clients.end())
                clients.push_back(client);
        }
        if (children)
            XFree(children);
    }
    return clients;
}

// True when a window manager runs that supports the EWMH request named.
bool managerSupports(Display *display, const char *request)
{
    const Window root = DefaultRootWindow(display);
    if (listProperty(display, root, atom(display, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW).empty())
        return false;
    const std::vector<unsigned long> supported =
        listProperty(display, root, atom(display, "_NET_SUPPORTED"), XA_ATOM);
    return std::find(supported.begin(), supported.end(), atom(display, request)) != supported.end();
}

// A request to the window manager, as a pager sends it (source indication 2: the user's wish).
bool sendToManager(Display *display, Window window, const char *request, long data1, long data2)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, request);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = data1;
    event.xclient.data.l[2] = data2;
    return XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                      &event) != 0;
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
    for (const Window client : clientWindows(display)) {
        if (titleOf(display, client) == wanted)
            return toHandle(client);
    }
    return nullptr;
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

// Mapping asks a window manager to bring an iconic window back (ICCCM); withdrawing tells it the
// window is gone from the screen.
BOOL X11WindowSystem::ShowWindow(HWND window, int show)
{
    Connection connection;
    Display *display = connection.display();
    if (!display)
        return FALSE;
    if (show == SW_HIDE)
        return XWithdrawWindow(display, toWindow(window), DefaultScreen(display)) ? TRUE : FALSE;
    XMapRaised(display, toWindow(window));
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

// With a window manager the EWMH way (_NET_ACTIVE_WINDOW, which also raises and restores); without
// one, the window is raised and given the input focus directly.
BOOL X11WindowSystem::SetForegroundWindow(HWND window)
{
    Connection connection;
    Display *display = connection.display();
    if (!display || !window)
        return FALSE;
    if (managerSupports(display, "_NET_ACTIVE_WINDOW")) {
        const std::vector<unsigned long> active =
            listProperty(display, DefaultRootWindow(display), atom(display, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
        return sendToManager(display, toWindow(window), "_NET_ACTIVE_WINDOW", CurrentTime,
                             active.empty() ? 0 : long(active[0]))
                   ? TRUE
                   : FALSE;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, toWindow(window), &attributes) || attributes.map_state != IsViewable)
        return FALSE;
    XRaiseWindow(display, toWindow(window));
    XSetInputFocus(display, toWindow(window), RevertToParent, CurrentTime);
    return TRUE;
}

HWND X11WindowSystem::GetLastActivePopup(HWND window)
{
    Connection connection;
    Display *display = connection.display();
    if (!display)
        return window;
    // The topmost viewable client that is transient for this one.
    for (const Window client : clientWindows(display)) {
        Window owner = 0;
        XWindowAttributes attributes;
        if (XGetTransientForHint(display, client, &owner) && owner == toWindow(window) &&
            XGetWindowAttributes(display, client, &attributes) && attributes.map_state == IsViewable)
            return toHandle(client);
    }
    return window;
}

BOOL X11WindowSystem::BringWindowToTop(HWND window)
{
    Connection connection;
    Display *display = connection.display();
    if (!display)
        return FALSE;
    // A window manager stacks its frames: ask it (sibling None, detail Above).
    if (managerSupports(display, "_NET_RESTACK_WINDOW"))
        return sendToManager(display, toWindow(window), "_NET_RESTACK_WINDOW", None, Above) ? TRUE : FALSE;
    XRaiseWindow(display, toWindow(window));
    return TRUE;
}
