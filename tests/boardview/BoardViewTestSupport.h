#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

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
template <typename T>
int visibleTopLevels()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<T *>(w) && w->isVisible())
            ++n;
    return n;
}

template <typename T>
int existingTopLevels()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<T *>(w))
            ++n;
    return n;
}

}
