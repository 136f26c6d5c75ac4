#pragma once

#include <QApplication>
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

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
