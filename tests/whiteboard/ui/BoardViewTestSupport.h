#pragma once

#include "BoardScene.h"
#include "BoardView.h"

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

// One stroke across the view's page at height y, with the real mouse events of its viewport;
// clock is the page's input clock, moved on 30 ms a point.
inline void drawStroke(BoardView *view, int y, qint64 *clock)
{
    QWidget *vp = view->viewport();
    view->boardScene()->setClock([clock] { return *clock; });
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(100, y));
    for (int x = 130; x <= 700; x += 30) {
        *clock += 30;
        const QPoint p(x, y + x / 10);
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(700, y + 70));
}

} // namespace boardviewtest
