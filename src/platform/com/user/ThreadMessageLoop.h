#pragma once

// The message loop of one thread in the manner of the system's user library: thread timers that fire
// only while the thread dispatches, and calls posted from any thread. Built as a shared library so that
// every binary of a process (a plug-in and its host) shares one loop per thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class ThreadMessageLoop
{
public:
    using TimerId = uintptr_t;
    using Clock = std::chrono::steady_clock;

    // The loop of the calling thread, made on first use.
    static std::shared_ptr<ThreadMessageLoop> current();

    // Owner's thread only. Arms a periodic timer (an interval of 0 counts as 1 ms); 0 on failure.
    TimerId setTimer(unsigned intervalMs, std::function<void(TimerId)> callback);
    // Owner's thread only. False when the id is not armed. A killed timer never fires again.
    bool killTimer(TimerId id);

    // Any thread: the call runs on the owner's thread at its next dispatch, in posting order.
    void post(std::function<void()> call);

    // Owner's thread: dispatches due timers and posted calls until done() holds or the time is up;
    // returns done(). A null done() dispatches for the whole time.
    bool pumpUntil(const std::function<bool()> &done, int timeoutMs);
    void pump(int ms) { pumpUntil(nullptr, ms); }

private:
    struct Timer
    {
        Clock::time_point due;
        std::chrono::milliseconds interval;
        std::function<void(TimerId)> callback;
    };

    bool dispatchOne();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
    std::map<TimerId, Timer> m_timers;
};
