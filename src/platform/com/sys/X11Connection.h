#pragma once

// A connection to the X display DISPLAY names, for the window calls of the layer and the plug-in's
// own window. The server going away (an I/O error) leaves the connection broken instead of ending
// the process that hosts the plug-in; ErrorTrap ignores protocol errors (a window gone meanwhile)
// on its display while it lives, on any thread; errors on other displays go to the handler there was. Xlib's headers stay out of this one: their macros clash with other code.
typedef struct _XDisplay Display;

class X11Connection
{
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    // Null when no display could be opened or the connection broke.
    Display *display() const { return m_broken ? nullptr : m_display; }

    class ErrorTrap
    {
    public:
        // Waits for the server to handle what was sent before the errors count again.
        explicit ErrorTrap(Display *display);
        ~ErrorTrap();
        ErrorTrap(const ErrorTrap &) = delete;
        ErrorTrap &operator=(const ErrorTrap &) = delete;

    private:
        Display *m_display;
    };

private:
    static void onBroken(Display *display, void *self);

    Display *m_display = nullptr;
    bool m_broken = false;
};
