#include "ThreadMessageLoop.h"

#include <atomic>

namespace {

std::atomic<uintptr_t> g_nextTimerId{1};

} // namespace

std::shared_ptr<ThreadMessageLoop> ThreadMessageLoop::current()
{
    thread_local std::shared_ptr<ThreadMessageLoop> loop = std::make_shared<ThreadMessageLoop>();
    return loop;
}

ThreadMessageLoop::TimerId ThreadMessageLoop::setTimer(unsigned intervalMs, std::function<void(TimerId)> callback)
{
    if (!callback)
        return 0;
    const auto interval = std::chrono::milliseconds(intervalMs ? intervalMs : 1);
    const TimerId id = g_nextTimerId++;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_timers[id] = Timer{Clock::now() + interval, interval, std::move(callback)};
    return id;
}

bool ThreadMessageLoop::killTimer(TimerId id)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_timers.erase(id) > 0;
}

void ThreadMessageLoop::post(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_posted.push_back(std::move(call));
    }
    m_wake.notify_all();
}

// Runs the first posted call, else the earliest due timer; false when nothing was due.
bool ThreadMessageLoop::dispatchOne()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_posted.empty()) {
        std::function<void()> call = std::move(m_posted.front());
        m_posted.pop_front();
        lock.unlock();
        call();
        return true;
    }
    const Clock::time_point now = Clock::now();
    auto due = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.due <= now && (due == m_timers.end() || it->second.due < due->second.due))
            due = it;
    }
    if (due == m_timers.end())
        return false;
    due->second.due = now + due->second.interval;
    const TimerId id = due->first;
    std::function<void(TimerId)> callback = due->second.callback;
    lock.unlock();
    callback(id);
    return true;
}

bool ThreadMessageLoop::pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done && done())
            return true;
        if (dispatchOne())
            continue;
        const Clock::time_point now = Clock::now();
        if (now >= end)
            return done && done();
        std::unique_lock<std::mutex> lock(m_mutex);
        Clock::time_point wakeAt = end;
        for (const auto &timer : m_timers)
            wakeAt = std::min(wakeAt, timer.second.due);
        // Short steps keep a done() that depends on other threads responsive.
        wakeAt = std::min(wakeAt, now + std::chrono::milliseconds(10));
        m_wake.wait_until(lock, wakeAt, [this] { return !m_posted.empty(); });
    }
}
