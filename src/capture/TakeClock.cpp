#include "TakeClock.h"

#include <cmath>

namespace {
// a * b / c rounded to the nearest whole number (also for negative a).
qint64 scaled(qint64 a, qint64 b, qint64 c)
{
    return qint64(std::llround(double(a) * double(b) / double(c)));
}
} // namespace

void TakeClock::start(qint64 wallMs)
{
    m_started = true;
    m_start = wallMs;
    m_paused = 0;
    m_anchored = false;
    m_phase = 0;
}

void TakeClock::anchor(qint64 wallMs, qint64 position)
{
    m_anchored = true;
    m_anchorWall = wallMs;
    m_anchorPosition = position;
}

qint64 TakeClock::wallTime(qint64 position) const
{
    if (m_anchored)
        return m_anchorWall + scaled(position - m_anchorPosition, 1000, kSampleRate);
    return m_start + m_paused + scaled(position, 1000, kSampleRate);
}

double TakeClock::framePosition(qint64 wallMs) const
{
    const double position = m_anchored ? double(m_anchorPosition) + double(wallMs - m_anchorWall) * kSampleRate / 1000
                                       : double(wallMs - m_start - m_paused) * kSampleRate / 1000;
    return position / kSamplesPerFrame;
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

TakeClock::Lead TakeClock::lead(qint64 capturedAtMs, int deviceRate) const
{
    Lead lead;
    if (capturedAtMs < m_start)
        lead.skipFrames = scaled(m_start - capturedAtMs, deviceRate, 1000);
    else
        lead.silence = scaled(capturedAtMs - m_start, kSampleRate, 1000);
    return lead;
}
