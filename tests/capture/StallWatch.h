#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// The longest time this process was kept from running while watched: a thread of its own
// wakes every 5 ms and keeps the longest gap past that (a machine that stops or starves the
// whole process for a while shows here).
class StallWatch
{
public:
    StallWatch();
    ~StallWatch();
    // Stops watching; the longest hold-up seen, in ms.
    qint64 stop();

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_longestNs{0};
    std::thread m_thread;
};
