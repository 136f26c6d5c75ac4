#pragma once

#include <QVector>
#include <QWindow>

// The stacking requests of the program's windows (a raise above the others) reach the X server
// at once with this, instead of waiting in the connection's buffer for the next painting: a
// window raised while nothing paints would otherwise stay below.
class WindowStacking
{
public:
    WindowStacking() = delete;

    static void sendNow();
    // The windows in the X server's stacking order, the lowest first (a window under a window
    // manager's frame stands where its frame stands); windows the server does not show keep
    // their order, after the others.
    static QVector<WId> lowestFirst(const QVector<WId> &windows);
};
