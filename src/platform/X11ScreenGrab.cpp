#include "X11ScreenGrab.h"

#include "XServerClock.h"

#include <QByteArray>

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {
const char kStampProperty[] = "_BRASKO_GRAB_STAMP";

// The root visual is true colour with red, green and blue in the low three bytes, stored in
// 32 bits, least significant byte first: blue, green, red, unused in memory.
bool hasPlainPixels(const xcb_setup_t *setup, const xcb_screen_t *screen)
{
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool bits32 = false;
    const xcb_format_t *formats = xcb_setup_pixmap_formats(setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i) {
        if (formats[i].depth == screen->root_depth)
            bits32 = formats[i].bits_per_pixel == 32;
    }
    if (!bits32)
        return false;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t *v = visuals.data;
            if (v->visual_id == screen->root_visual)
                return v->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v->red_mask == 0xff0000 && v->green_mask == 0xff00 &&
                       v->blue_mask == 0xff;
        }
    }
    return false;
}

bool extensionPresent(xcb_connection_t *connection, xcb_extension_t *extension)
{
    const xcb_query_extension_reply_t *e = xcb_get_extension_data(connection, extension);
    return e && e->present;
}

// The pointer's picture (premultiplied alpha) over the screen's at its place in the region.
void drawPointer(const xcb_xfixes_get_cursor_image_reply_t *cursor, const QRect &region, uchar *data, int stride)
{
    const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor);
    const int left = cursor->x - cursor->xhot - region.x();
    const int top = cursor->y - cursor->yhot - region.y();
    for (int y = qMax(0, -top); y < cursor->height && top + y < region.height(); ++y) {
        uchar *line = data + qint64(top + y) * stride;
        for (int x = qMax(0, -left); x < cursor->width && left + x < region.width(); ++x) {
            const uint32_t p = pixels[y * cursor->width + x];
            const int alpha = int(p >> 24);
            if (alpha == 0)
                continue;
            uchar *out = line + (left + x) * 4;
            for (int c = 0; c < 3; ++c) {
                const int in = int((p >> (8 * c)) & 0xff);
                out[c] = uchar(qMin(255, in + out[c] * (255 - alpha) / 255));
            }
        }
    }
}
} // namespace

struct X11ScreenGrab::Private
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t stampWindow = 0;
    xcb_atom_t stampAtom = 0;
    QRect region;
    bool pointer = false;
    // Shared memory, when the server offers it; else the pixels come in the answer.
    xcb_shm_seg_t segment = 0;
    uchar *shared = nullptr;
    xcb_get_image_reply_t *plain = nullptr;
    // The batch asked for.
    qint64 askedNs = -1;
    xcb_shm_get_image_cookie_t sharedCookie{};
    xcb_get_image_cookie_t plainCookie{};
    xcb_xfixes_get_cursor_image_cookie_t pointerCookie{};
    XServerClock serverClock;

    ~Private()
    {
        free(plain);
        if (connection) {
            if (shared)
                xcb_shm_detach(connection, segment);
            xcb_disconnect(connection);
        }
        if (shared)
            shmdt(shared);
    }

    void stamp()
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, stampWindow, stampAtom, XCB_ATOM_INTEGER, 32, 0,
                            nullptr);
    }

    bool openSharedMemory()
    {
        if (!extensionPresent(connection, &xcb_shm_id))
            return false;
        const int id = shmget(IPC_PRIVATE, size_t(region.width()) * size_t(region.height()) * 4, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void *memory = shmat(id, nullptr, 0);
        if (memory == reinterpret_cast<void *>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        segment = xcb_generate_id(connection);
        xcb_generic_error_t *error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 0));
        // Attached (or not): the segment goes once both sides let it go.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            // A server on another machine cannot reach this one's memory.
            free(error);
            shmdt(memory);
            return false;
        }
        shared = static_cast<uchar *>(memory);
        return true;
    }

    bool openPointer()
    {
        if (!extensionPresent(connection, &xcb_xfixes_id))
            return false;
        xcb_xfixes_query_version_reply_t *version =
            xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr);
        const bool ok = version && version->major_version >= 1;
        free(version);
        return ok;
    }
};

X11ScreenGrab::X11ScreenGrab() = default;

X11ScreenGrab::~X11ScreenGrab() = default;

qint64 X11ScreenGrab::nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool X11ScreenGrab::sharesMemory() const
{
    return d && d->shared;
}

bool X11ScreenGrab::open(const QString &display, const QRect &region, QString *error)
{
    d = std::make_unique<Private>();
    d->region = region;
    int screenNumber = 0;
    const QByteArray name = display.toLocal8Bit();
    d->connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (xcb_connection_has_error(d->connection)) {
        *error = QStringLiteral("cannot open the display %1").arg(display);
        d.reset();
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(d->connection);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;
    if (!screen || region.isEmpty() || region.left() < 0 || region.top() < 0 ||
        region.right() >= screen->width_in_pixels || region.bottom() >= screen->height_in_pixels) {
        *error = QStringLiteral("the region %1,%2 %3x%4 is not on the screen")
                     .arg(region.x())
                     .arg(region.y())
                     .arg(region.width())
                     .arg(region.height());
        d.reset();
        return false;
    }
    if (!hasPlainPixels(setup, screen)) {
        *error = QStringLiteral("the screen's pixels are not 32-bit true colour (depth %1)").arg(screen->root_depth);
        d.reset();
        return false;
    }
    d->root = screen->root;
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        d->connection, xcb_intern_atom(d->connection, 0, sizeof(kStampProperty) - 1, kStampProperty), nullptr);
    if (!atom) {
        *error = QStringLiteral("the display does not answer");
        d.reset();
        return false;
    }
    d->stampAtom = atom->atom;
    free(atom);
    // An unmapped window of its own: changing its property makes the server send back a stamped
    // event at that point of the batch.
    d->stampWindow = xcb_generate_id(d->connection);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(d->connection, 0, d->stampWindow, d->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    d->openSharedMemory();
    d->pointer = d->openPointer();
    return true;
}

void X11ScreenGrab::ask()
{
    if (!d)
        return;
    const QRect &r = d->region;
    d->askedNs = nowNs();
    d->stamp();
    if (d->shared)
        d->sharedCookie = xcb_shm_get_image(d->connection, d->root, qint16(r.x()), qint16(r.y()), quint16(r.width()),
                                            quint16(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, d->segment, 0);
    else
        d->plainCookie = xcb_get_image(d->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, d->root, qint16(r.x()), qint16(r.y()),
                                       quint16(r.width()), quint16(r.height()), ~0u);
    d->stamp();
    if (d->pointer)
        d->pointerCookie = xcb_xfixes_get_cursor_image(d->connection);
    xcb_flush(d->connection);
}

bool X11ScreenGrab::collect(Picture *picture)
{
    if (!d || d->askedNs < 0)
        return false;
    const qint64 askedNs = d->askedNs;
    d->askedNs = -1;
    uchar *data = nullptr;
    if (d->shared) {
        xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(d->connection, d->sharedCookie, nullptr);
        data = reply ? d->shared : nullptr;
        free(reply);
    } else {
        free(d->plain);
        d->plain = xcb_get_image_reply(d->connection, d->plainCookie, nullptr);
        const qint64 bytes = qint64(d->region.width()) * d->region.height() * 4;
        if (d->plain && xcb_get_image_data_length(d->plain) >= bytes)
            data = xcb_get_image_data(d->plain);
    }
    const qint64 backNs = nowNs();
    xcb_xfixes_get_cursor_image_reply_t *cursor =
        d->pointer ? xcb_xfixes_get_cursor_image_reply(d->connection, d->pointerCookie, nullptr) : nullptr;
    // The two stamps of the batch, before and after the read, in the order made.
    quint32 stamps[2] = {0, 0};
    int found = 0;
    while (found < 2 && data) {
        xcb_generic_event_t *event = xcb_poll_for_queued_event(d->connection);
        if (!event)
            event = xcb_wait_for_event(d->connection);
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (property->window == d->stampWindow && property->atom == d->stampAtom)
                stamps[found++] = property->time;
        }
        free(event);
    }
    const qint64 doneNs = nowNs();
    if (!data || found < 2 || xcb_connection_has_error(d->connection)) {
        free(cursor);
        return false;
    }
    if (cursor) {
        drawPointer(cursor, d->region, data, d->region.width() * 4);
        free(cursor);
    }
    d->serverClock.add(stamps[0], askedNs, backNs);
    d->serverClock.add(stamps[1], askedNs, doneNs);
    // The read ended before the answer left the server.
    picture->readToNs = qBound(askedNs, d->serverClock.toLocalNs(stamps[1]), backNs);
    picture->readFromNs = qBound(askedNs, d->serverClock.toLocalNs(stamps[0]), picture->readToNs);
    picture->askedNs = askedNs;
    picture->backNs = backNs;
    picture->data = data;
    picture->stride = d->region.width() * 4;
    picture->width = d->region.width();
    picture->height = d->region.height();
    return true;
}
