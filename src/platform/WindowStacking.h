#pragma once

// The stacking requests of the program's windows (a raise above the others) reach the X server
// at once with this, instead of waiting in the connection's buffer for the next painting: a
// window raised while nothing paints would otherwise stay below.
class WindowStacking
{
public:
    WindowStacking() = delete;

    static void sendNow();
};
