#include "WindowRestackWatch.h"

#include <QCoreApplication>
#include <QPointer>

#include <xcb/xcb.h>

WindowRestackWatch::WindowRestackWatch(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowRestackWatch *WindowRestackWatch::instance()
{
    static QPointer<WindowRestackWatch> watch;
    if (!watch)
        watch = new WindowRestackWatch(QCoreApplication::instance());
    return watch;
}

bool WindowRestackWatch::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
        const auto *configure = static_cast<const xcb_configure_notify_event_t *>(message);
        // The window's own structure events, not those of its children.
        if (configure->event == configure->window)
            emit restacked(WId(configure->window));
    }
    return false;
}
