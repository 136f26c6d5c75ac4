#pragma once

#include "WindowSystem.h"

// The window calls over Xlib on the display DISPLAY names; without a display nothing is found. Under
// a reparenting window manager the clients are found through its client list and WM_STATE, and are
// activated and raised through its EWMH requests.
class X11WindowSystem : public WindowSystem
{
public:
    HWND FindWindowW(LPCWSTR className, LPCWSTR title) override;
    BOOL IsIconic(HWND window) override;
    BOOL IsWindowVisible(HWND window) override;
    BOOL ShowWindow(HWND window, int show) override;
    BOOL FlashWindow(HWND window, BOOL invert) override;
    BOOL SetForegroundWindow(HWND window) override;
    HWND GetLastActivePopup(HWND window) override;
    BOOL BringWindowToTop(HWND window) override;
};
