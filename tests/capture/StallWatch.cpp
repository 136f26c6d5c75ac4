#include "StallWatch.h"

#include <chrono>

StallWatch::StallWatch()
{
    m_thread = std::thread([this] {
        using Clock = std::chrono::steady_clock;
        const auto step = std::chrono::milliseconds(5);
        auto before = Clock::now();
        while (!m_stop) {
            std::this_thread::sleep_for(step);
            const auto now = Clock::now();
            const qint64 late = std::chrono::duration_cast<std::chrono::nanoseconds>(now - before - step).count();
            if (late > m_longestNs)
                m_longestNs = late;
            before = now;
        }
    });
}

StallWatch::~StallWatch()
{
    stop();
}

qint64 StallWatch::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_longestNs / 1000000;
}
