#pragma once

#include <QApplication>
#include <QColor>
#include <QTimer>
#include <QWidget>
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

inline bool colourNear(const QColor &a, const QColor &b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}
