#pragma once

// The window calls the plug-in uses to bring a running program's top-level window forward. The
// default is X11WindowSystem; tests may put a fake in its place.
#include "ShellExecute.h"

class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // The first top-level window with that title (the class is not checked); null when none.
    virtual HWND FindWindowW(LPCWSTR className, LPCWSTR title) = 0;
    virtual BOOL IsIconic(HWND window) = 0;
    virtual BOOL IsWindowVisible(HWND window) = 0;
    virtual BOOL ShowWindow(HWND window, int show) = 0;
    virtual BOOL FlashWindow(HWND window, BOOL invert) = 0;
    virtual BOOL SetForegroundWindow(HWND window) = 0;
    virtual HWND GetLastActivePopup(HWND window) = 0;
    virtual BOOL BringWindowToTop(HWND window) = 0;

    static WindowSystem *current();
    // Null restores the X11 one. The caller keeps ownership.
    static void setCurrent(WindowSystem *system);
};
