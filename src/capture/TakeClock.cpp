#include "TakeClock.h"

#include <cmath>

void TakeClock::start(qint64 wallMs)
{
    m_started = true;
    m_start = wallMs;
    m_paused = 0;
    m_pauses.clear();
    m_anchored = false;
    m_offset = 0;
    m_phase = 0;
}

void TakeClock::anchor(qint64 wallMs, qint64 position)
{
    m_anchored = true;
    m_offset = double(position) - wallPosition(wallMs);
}

void TakeClock::addPause(qint64 fromMs, qint64 ms)
{
    if (ms <= 0)
        return;
    m_pauses.append({fromMs, ms});
    m_paused += ms;
}

qint64 TakeClock::pausedBefore(qint64 wallMs) const
{
    qint64 paused = 0;
    for (const auto &pause : m_pauses) {
        if (pause.first < wallMs)
            paused += qMin(pause.second, wallMs - pause.first);
    }
    return paused;
}

double TakeClock::wallPosition(qint64 wallMs) const
{
    return double(wallMs - m_start - pausedBefore(wallMs)) * kSampleRate / 1000;
}

double TakeClock::soundPosition(qint64 wallMs) const
{
    return wallPosition(wallMs) + m_offset;
}

qint64 TakeClock::wallTime(qint64 position) const
{
    return m_start + m_paused + std::llround((double(position) - m_offset) * 1000 / kSampleRate);
}

double TakeClock::framePosition(qint64 wallMs) const
{
    return soundPosition(wallMs) / kSamplesPerFrame;
}

qint64 TakeClock::frameEnd(qint64 frame) const
{
    return wallTime(std::llround((double(frame) + 0.5 + m_phase) * kSamplesPerFrame));
}

void TakeClock::placed(qint64 frame, qint64 grabbedAt)
{
    // A picture far off the phase (a late grab, a burst after one) does not move it.
    const double offset = framePosition(grabbedAt) - double(frame);
    if (std::fabs(offset - m_phase) >= 0.5)
        return;
    m_phase += (offset - m_phase) / 10;
    if (m_phase > 0.5)
        m_phase -= 1;
    else if (m_phase < -0.5)
        m_phase += 1;
}
