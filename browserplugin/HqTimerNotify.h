#pragma once

#include "ThreadMessageLoop.h"

// Base of every thread timer object: SetTimer arms a thread timer of the calling thread whose ticks
// reach OnNotify through the common timer procedure and the process-wide map of armed timers. A tick
// of a timer that was killed meanwhile reaches nothing.
class HqTimerNotify
{
public:
    HqTimerNotify();
    virtual ~HqTimerNotify();
    virtual void OnNotify() {}

    void SetTimer(unsigned intervalMs);
    void KillTimer();
    bool IsArmed() const { return m_id != 0; }

private:
    static void TimerProc(ThreadMessageLoop::TimerId id);

    ThreadMessageLoop::TimerId m_id = 0;
    std::shared_ptr<ThreadMessageLoop> m_loop;
};
