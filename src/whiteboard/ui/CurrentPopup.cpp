#include "CurrentPopup.h"

#include <QPointer>
#include <QWidget>

namespace {
// A guarded pointer: a pop-up deleted elsewhere reads as none.
QPointer<QWidget> &popupPointer()
{
    static QPointer<QWidget> popup;
    return popup;
}

void dispose(QWidget *w)
{
    w->close();
    w->deleteLater();
}
}

QWidget *currentPopup()
{
    return popupPointer().data();
}

void setCurrentPopup(QWidget *w)
{
    QPointer<QWidget> &popup = popupPointer();
    if (popup && popup != w)
        dispose(popup);
    popup = w;
    if (w)
        w->activateWindow();
}

void closeCurrentPopup()
{
    QPointer<QWidget> &popup = popupPointer();
    if (popup)
        dispose(popup);
    popup = nullptr;
}
