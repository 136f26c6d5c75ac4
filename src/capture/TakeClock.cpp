#include "TakeClock.h"

#include <cmath>

void TakeClock::start(qint64 wallMs)
{
    m_started = true;
    m_open = false;
    m_start = wallMs;
    m_pauses.clear();
}

void TakeClock::beginPause(qint64 fromMs)
{
    if (m_open)
        return;
    m_pauses.append({fromMs, kNotYet});
    m_open = true;
}

void TakeClock::endPause(qint64 toMs)
{
    if (!m_open)
        return;
    m_pauses.last().to = qMax(toMs, m_pauses.last().from);
    m_open = false;
}

void TakeClock::addPause(qint64 fromMs, qint64 ms)
{
    if (ms <= 0 || m_open)
        return;
    beginPause(fromMs);
    endPause(fromMs + ms);
}

qint64 TakeClock::pausedTime() const
{
    qint64 paused = 0;
    for (const Pause &p : m_pauses) {
        if (p.to != kNotYet)
            paused += p.to - p.from;
    }
    return paused;
}

double TakeClock::wallPosition(qint64 wallMs) const
{
    qint64 ms = wallMs - m_start;
    for (const Pause &p : m_pauses) {
        if (p.from >= wallMs)
            break;
        ms -= qMin(wallMs, p.to) - p.from;
    }
    return double(ms) * kSampleRate / 1000;
}

qint64 TakeClock::wallTime(qint64 position) const
{
    // Whole milliseconds, rounded up: the time of the position or just after it.
    qint64 wall = m_start + qint64(std::ceil(double(position) * 1000 / kSampleRate));
    for (const Pause &p : m_pauses) {
        if (p.from >= wall)
            break;
        if (p.to == kNotYet)
            return kNotYet;
        wall += p.to - p.from;
    }
    return wall;
}

double TakeClock::framePosition(qint64 wallMs) const
{
    return wallPosition(wallMs) / kSamplesPerFrame;
}

qint64 TakeClock::frameEnd(qint64 frame) const
{
    return wallTime(frame * kSamplesPerFrame + kSamplesPerFrame / 2);
}

qint64 TakeClock::nextFrameTime(qint64 wallMs) const
{
    const qint64 frame = qint64(std::ceil(framePosition(wallMs) - 1e-9));
    return wallTime(frame * kSamplesPerFrame);
}
