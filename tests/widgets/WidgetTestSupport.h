#pragma once

#include <QApplication>
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <QX11Info>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <xcb/xcb.h>

// Runs fn on the modal widget as soon as one is open (the event loop of a modal box
// keeps running the timer). If the box is still open 5 s after fn, it is closed so that
// a broken test fails instead of hanging.
inline void whenModal(const std::function<void(QWidget *)> &fn)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, fn]() {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        poll->stop();
        poll->deleteLater();
        fn(w);
        QTimer::singleShot(5000, w, [w]() { w->close(); });
    });
    poll->start();
}

// The shown top-level window of class T, if any.
template<typename T>
T *shownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

inline bool colourNear(const QColor &a, const QColor &b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// One finger on w, at p in w's coordinates. The sequence goes to w's top-level window: a
// child widget has no window of its own, and Qt would then ask the X server which window
// lies under the point (another program's window, when tests run side by side).
inline void fingerPress(QTouchDevice *device, QWidget *w, const QPoint &p)
{
    QTest::touchEvent(w->window(), device).press(0, p, w);
}
inline void fingerMove(QTouchDevice *device, QWidget *w, const QPoint &p)
{
    QTest::touchEvent(w->window(), device).move(0, p, w);
}
inline void fingerRelease(QTouchDevice *device, QWidget *w, const QPoint &p)
{
    QTest::touchEvent(w->window(), device).release(0, p, w);
}

// Lets the program draw what it has to and the X server take it: the pending layouts and paints
// run, then a round trip on the program's own connection returns once the server has handled
// every request sent before it, the drawing among them. A picture of the screen taken then shows
// what the program drew, however long a busy machine took.
inline void drawnOnScreen()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    if (xcb_connection_t *c = QX11Info::connection())
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
