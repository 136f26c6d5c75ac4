#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <QtTest>

namespace boardviewtest {

// Runs the deletions that deleteLater() scheduled.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The screen rectangle a top-level bar covers.
inline QRect screenRect(const QWidget *w)
{
    return QRect(w->pos(), w->size());
}

// Visible top-level widgets of one class.
template<typename T>
int visibleTopLevels()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<T *>(w) && w->isVisible())
            ++n;
    return n;
}

template<typename T>
int existingTopLevels()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<T *>(w))
            ++n;
    return n;
}

// One finger on w at p (w's coordinates), sent to w's top-level window: for a child widget Qt
// would otherwise ask the X server which window lies under the point.
inline void finger(QTouchDevice *device, QWidget *w, Qt::TouchPointState state, const QPoint &p)
{
    QTest::QTouchEventSequence seq = QTest::touchEvent(w->window(), device);
    if (state == Qt::TouchPointPressed)
        seq.press(0, p, w);
    else if (state == Qt::TouchPointMoved)
        seq.move(0, p, w);
    else
        seq.release(0, p, w);
}

} // namespace boardviewtest
