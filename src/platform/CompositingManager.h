#pragma once

// Whether a compositing manager runs on the X screen of the program's windows (an owner of the
// _NET_WM_CM_S<n> selection). Without one, the X server shows a window's transparent pixels as
// black: translucent windows then need another way to look right.
class CompositingManager
{
public:
    CompositingManager() = delete;

    // Also true off X11 (the window system composes itself, or there is no screen at all).
    static bool isRunning();
};
