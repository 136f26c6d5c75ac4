#pragma once

#include "ThreadMessageLoop.h"

#include <functional>
#include <memory>
#include <string>

// The run window's dialog (template 109) on X11: a popup without caption, 191 x 35 dialog units,
// with the status text (control 204) and the progress bar (control 203, range 0 to 100). It is made
// hidden and centred on the screen: the control has no window of its own on this platform, so no
// owner is known. The state (shown, text, position) is kept without an X display too; the X window
// follows it when the thread next dispatches its messages, and is painted then and when exposed.
class RunDialog
{
public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    RunDialog();
    ~RunDialog();
    RunDialog(const RunDialog &) = delete;
    RunDialog &operator=(const RunDialog &) = delete;

    // Makes the dialog, hidden, with the template's texts; false when no X display can be reached
    // (the dialog then lives as state only).
    bool Create();
    void Destroy();
    bool IsWindow() const { return m_created; }
    void Show(bool show);
    bool IsVisible() const { return m_visible; }
    void SetStatusText(const std::u16string &text);
    const std::u16string &StatusText() const { return m_status; }
    // As the progress bar takes a position: kept within its range.
    void SetProgress(int position);
    int Progress() const { return m_progress; }
    // Called when the X window was destroyed from outside (the dialog's WM_DESTROY).
    void SetDestroyHandler(std::function<void()> handler) { m_onDestroy = std::move(handler); }

private:
    struct X11Window;

    void ScheduleSync();
    void Sync();
    void ProcessEvents();
    void Paint();
    void EndDialog(int id);
    void ReleaseWindow();

    bool m_created = false;
    bool m_visible = false;
    std::u16string m_status;
    int m_progress = 0;
    std::function<void()> m_onDestroy;

    // Timers, not posted calls: a timer dies with the dialog, so nothing of the library is left
    // in the thread's queue once the control is gone and the library may be unloaded.
    std::unique_ptr<X11Window> m_x11;
    std::shared_ptr<ThreadMessageLoop> m_loop;
    ThreadMessageLoop::TimerId m_eventTimer = 0;
    ThreadMessageLoop::TimerId m_syncTimer = 0;
};
