#include "RunDialog.h"

#include "WideString.h"
#include "X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The template, in dialog units: the dialog, the status text and the progress bar.
struct UnitRect
{
    int x, y, width, height;
};
const UnitRect kDialogUnits = {0, 0, 191, 35};
const UnitRect kStatusUnits = {7, 7, 177, 8};
const UnitRect kProgressUnits = {7, 21, 177, 7};
const int kFontPoints = 9;

enum Colour { Face, Frame, Text, BarBorder, BarTrough, BarFill, ColourCount };
const XRenderColor kColours[ColourCount] = {
    {0xf0f0, 0xf0f0, 0xf0f0, 0xffff}, // dialog face
    {0xa0a0, 0xa0a0, 0xa0a0, 0xffff}, // dialog edge
    {0x0000, 0x0000, 0x0000, 0xffff}, // text
    {0xbcbc, 0xbcbc, 0xbcbc, 0xffff}, // progress bar border
    {0xe6e6, 0xe6e6, 0xe6e6, 0xffff}, // progress bar trough
    {0x0606, 0xb0b0, 0x2525, 0xffff}, // progress bar fill
};

int mulDiv(int value, int numerator, int denominator)
{
    return (value * numerator + denominator / 2) / denominator;
}

// The screen's resolution as X programs take it (the Xft.dpi resource), else 96 dots per inch.
int screenDpi(Display *display)
{
    const char *value = XGetDefault(display, "Xft", "dpi");
    const int dpi = value ? std::atoi(value) : 0;
    return dpi > 0 && dpi < 1000 ? dpi : 96;
}

} // namespace

struct RunDialog::X11Window
{
    X11Connection connection;
    Window window = 0;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    XftFont *font = nullptr;
    XftDraw *draw = nullptr;
    XftColor colours[ColourCount] = {};
    int coloursMade = 0;
    Atom deleteWindow = None;
    int width = 0;
    int height = 0;
    XRectangle status = {};
    XRectangle bar = {};
    bool mapped = false;

    ~X11Window()
    {
        Display *display = connection.display();
        if (!display)
            return;
        X11Connection::ErrorTrap trap(display);
        for (int i = 0; i < coloursMade; ++i)
            XftColorFree(display, DefaultVisual(display, DefaultScreen(display)),
                         DefaultColormap(display, DefaultScreen(display)), &colours[i]);
        if (draw)
            XftDrawDestroy(draw);
        if (font)
            XftFontClose(display, font);
        if (gc)
            XFreeGC(display, gc);
        if (pixmap)
            XFreePixmap(display, pixmap);
        if (window)
            XDestroyWindow(display, window);
    }

    XRectangle toPixels(const UnitRect &units, int baseX, int baseY) const
    {
        return {short(mulDiv(units.x, baseX, 4)), short(mulDiv(units.y, baseY, 8)),
                (unsigned short)mulDiv(units.width, baseX, 4), (unsigned short)mulDiv(units.height, baseY, 8)};
    }
};

RunDialog::RunDialog()
    : m_loop(ThreadMessageLoop::current())
{}

RunDialog::~RunDialog()
{
    ReleaseWindow();
}

bool RunDialog::Create()
{
    ReleaseWindow();
    m_created = true;
    m_visible = false;
    m_status = u"静态";
    m_progress = 0;
    auto x11 = std::make_unique<X11Window>();
    Display *display = x11->connection.display();
    if (!display)
        return false;
    X11Connection::ErrorTrap trap(display);
    const int screen = DefaultScreen(display);
    Visual *visual = DefaultVisual(display, screen);
    const Colormap colormap = DefaultColormap(display, screen);

    // Dialog units become pixels as the system does it for a dialog font: a horizontal unit is a
    // quarter of the font's average character width ((width of "A".."Z" "a".."z" / 26 + 1) / 2),
    // a vertical unit an eighth of its height. The font is the template's 9 points at the screen's
    // resolution; fontconfig stands in a face that covers Chinese for "MS Shell Dlg".
    const int pixels = mulDiv(kFontPoints, screenDpi(display), 72);
    char pattern[96];
    std::snprintf(pattern, sizeof pattern, "MS Shell Dlg:lang=zh-cn:pixelsize=%d", pixels);
    x11->font = XftFontOpenName(display, screen, pattern);
    int baseX = 6;
    int baseY = 13;
    if (x11->font) {
        static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        XGlyphInfo extents;
        XftTextExtentsUtf8(display, x11->font, reinterpret_cast<const FcChar8 *>(kLetters), int(std::strlen(kLetters)),
                           &extents);
        baseX = std::max(1, (extents.xOff / 26 + 1) / 2);
        baseY = std::max(1, x11->font->ascent + x11->font->descent);
    }
    const XRectangle dialog = x11->toPixels(kDialogUnits, baseX, baseY);
    x11->width = dialog.width;
    x11->height = dialog.height;
    x11->status = x11->toPixels(kStatusUnits, baseX, baseY);
    x11->bar = x11->toPixels(kProgressUnits, baseX, baseY);

    for (const XRenderColor &colour : kColours) {
        if (!XftColorAllocValue(display, visual, colormap, &colour, &x11->colours[x11->coloursMade]))
            return false;
        ++x11->coloursMade;
    }

    const int x = (DisplayWidth(display, screen) - x11->width) / 2;
    const int y = (DisplayHeight(display, screen) - x11->height) / 2;
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = x11->colours[Face].pixel;
    attributes.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
    x11->window = XCreateWindow(display, RootWindow(display, screen), x, y, unsigned(x11->width),
                                unsigned(x11->height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask, &attributes);
    if (!x11->window)
        return false;

    // A popup without caption that stays where it is put and keeps its size.
    XSizeHints *size = XAllocSizeHints();
    if (size) {
        size->flags = USPosition | PPosition | PMinSize | PMaxSize;
        size->x = x;
        size->y = y;
        size->min_width = size->max_width = x11->width;
        size->min_height = size->max_height = x11->height;
        XSetWMNormalHints(display, x11->window, size);
        XFree(size);
    }
    XClassHint classHint = {const_cast<char *>("quenvaro"), const_cast<char *>("Quenvaro")};
    XSetClassHint(display, x11->window, &classHint);
    const long pid = long(getpid());
    XChangeProperty(display, x11->window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&pid), 1);
    const long motifHints[5] = {2, 0, 0, 0, 0}; // decorations given: none
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, x11->window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(motifHints), 5);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, x11->window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&type), 1);
    x11->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, x11->window, &x11->deleteWindow, 1);

    // Painted into a picture first, then copied: no flicker.
    x11->pixmap = XCreatePixmap(display, x11->window, unsigned(x11->width), unsigned(x11->height),
                                unsigned(DefaultDepth(display, screen)));
    x11->gc = XCreateGC(display, x11->window, 0, nullptr);
    x11->draw = XftDrawCreate(display, x11->pixmap, visual, colormap);
    if (!x11->draw)
        return false;
    m_x11 = std::move(x11);
    m_eventTimer = m_loop->setTimer(50, [this](ThreadMessageLoop::TimerId) { ProcessEvents(); });
    return true;
}

void RunDialog::Destroy()
{
    ReleaseWindow();
    m_created = false;
    m_visible = false;
}

void RunDialog::ReleaseWindow()
{
    for (ThreadMessageLoop::TimerId *timer : {&m_eventTimer, &m_syncTimer}) {
        if (*timer)
            m_loop->killTimer(*timer);
        *timer = 0;
    }
    m_x11.reset();
}

void RunDialog::Show(bool show)
{
    m_visible = show;
    ScheduleSync();
}

void RunDialog::SetStatusText(const std::u16string &text)
{
    m_status = text;
    ScheduleSync();
}

void RunDialog::SetProgress(int position)
{
    m_progress = std::clamp(position, 0, 100);
    ScheduleSync();
}

// Changes made within one call (shown, then hidden again) reach the screen as their end result.
void RunDialog::ScheduleSync()
{
    if (!m_x11 || m_syncTimer)
        return;
    m_syncTimer = m_loop->setTimer(0, [this](ThreadMessageLoop::TimerId) { Sync(); });
}

void RunDialog::Sync()
{
    if (m_syncTimer)
        m_loop->killTimer(m_syncTimer);
    m_syncTimer = 0;
    if (!m_x11)
        return;
    Display *display = m_x11->connection.display();
    if (!display)
        return;
    X11Connection::ErrorTrap trap(display);
    if (m_visible != m_x11->mapped) {
        if (m_visible)
            XMapRaised(display, m_x11->window);
        else
            XWithdrawWindow(display, m_x11->window, DefaultScreen(display));
        m_x11->mapped = m_visible;
    }
    if (m_x11->mapped)
        Paint();
}

void RunDialog::ProcessEvents()
{
    if (!m_x11)
        return;
    Display *display = m_x11->connection.display();
    if (!display)
        return;
    bool paint = false;
    bool destroyed = false;
    {
        X11Connection::ErrorTrap trap(display);
        while (!destroyed && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.xany.window != m_x11->window)
                continue;
            switch (event.type) {
            case Expose:
                paint = paint || event.xexpose.count == 0;
                break;
            case ClientMessage:
                if (event.xclient.format == 32 && Atom(event.xclient.data.l[0]) == m_x11->deleteWindow)
                    EndDialog(kIdCancel);
                break;
            case KeyPress: {
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_Escape)
                    EndDialog(kIdCancel);
                else if (key == XK_Return || key == XK_KP_Enter)
                    EndDialog(kIdOk);
                break;
            }
            case DestroyNotify:
                destroyed = event.xdestroywindow.window == m_x11->window;
                break;
            default:
                break;
            }
        }
    }
    if (destroyed) {
        m_x11->window = 0;
        Destroy();
        if (m_onDestroy)
            m_onDestroy();
        return;
    }
    if (paint && m_x11->mapped)
        Paint();
}

// The dialog's OK and Cancel end it, which hides it.
void RunDialog::EndDialog(int)
{
    Show(false);
}

void RunDialog::Paint()
{
    Display *display = m_x11->connection.display();
    XftDraw *draw = m_x11->draw;
    XftColor *colours = m_x11->colours;
    const int width = m_x11->width;
    const int height = m_x11->height;
    XftDrawRect(draw, &colours[Frame], 0, 0, unsigned(width), unsigned(height));
    XftDrawRect(draw, &colours[Face], 1, 1, unsigned(width - 2), unsigned(height - 2));

    const XRectangle &text = m_x11->status;
    if (m_x11->font && !m_status.empty()) {
        const std::string utf8 = wideToUtf8(m_status);
        XRectangle clip = text;
        XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
        XftDrawStringUtf8(draw, &colours[Text], m_x11->font, text.x, text.y + m_x11->font->ascent,
                          reinterpret_cast<const FcChar8 *>(utf8.data()), int(utf8.size()));
        XftDrawSetClip(draw, nullptr);
    }

    const XRectangle &bar = m_x11->bar;
    XftDrawRect(draw, &colours[BarBorder], bar.x, bar.y, bar.width, bar.height);
    const int innerWidth = std::max(0, int(bar.width) - 2);
    const int innerHeight = std::max(0, int(bar.height) - 2);
    XftDrawRect(draw, &colours[BarTrough], bar.x + 1, bar.y + 1, unsigned(innerWidth), unsigned(innerHeight));
    const int filled = innerWidth * m_progress / 100;
    if (filled > 0)
        XftDrawRect(draw, &colours[BarFill], bar.x + 1, bar.y + 1, unsigned(filled), unsigned(innerHeight));

    XCopyArea(display, m_x11->pixmap, m_x11->window, m_x11->gc, 0, 0, unsigned(width), unsigned(height), 0, 0);
    XFlush(display);
}
