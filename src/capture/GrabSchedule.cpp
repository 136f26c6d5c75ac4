#include "GrabSchedule.h"

namespace {
// The time of the schedule nearest to t, counted from a time of the schedule (not before it).
qint64 nearest(qint64 from, qint64 t)
{
    if (t <= from)
        return from;
    return from + (t - from + GrabSchedule::kIntervalNs / 2) / GrabSchedule::kIntervalNs * GrabSchedule::kIntervalNs;
}
} // namespace

qint64 GrabSchedule::begin(qint64 nowNs)
{
    m_dueNs = nearest(m_nextNs, nowNs);
    m_nextNs = m_dueNs + kIntervalNs;
    return m_dueNs;
}

qint64 GrabSchedule::placed(qint64 readNs)
{
    const qint64 at = readNs <= m_dueNs ? m_dueNs : m_dueNs + (readNs - m_dueNs) / kIntervalNs * kIntervalNs;
    m_nextNs = qMax(m_nextNs, at + kIntervalNs);
    return at;
}
