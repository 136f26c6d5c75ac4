#include "XServerClock.h"

namespace {
const qint64 kMsNs = 1000000;
} // namespace

qint64 XServerClock::unwrapped(quint32 stampMs) const
{
    if (!m_known)
        return qint64(stampMs);
    return m_lastMs + qint32(stampMs - quint32(m_lastMs));
}

void XServerClock::add(quint32 stampMs, qint64 sentNs, qint64 backNs)
{
    const qint64 ms = unwrapped(stampMs);
    // The stamp was made at a moment between the sending and the answer, while the server's
    // clock read somewhere within its millisecond.
    const qint64 low = ms * kMsNs - backNs;
    const qint64 high = (ms + 1) * kMsNs - sentNs;
    if (!m_known || low > m_highNs || high < m_lowNs) {
        m_lowNs = low;
        m_highNs = high;
    } else {
        m_lowNs = qMax(m_lowNs, low);
        m_highNs = qMin(m_highNs, high);
    }
    m_lastMs = ms;
    m_known = true;
}

qint64 XServerClock::toLocalNs(quint32 stampMs) const
{
    if (!m_known)
        return -1;
    return unwrapped(stampMs) * kMsNs + kMsNs / 2 - (m_lowNs + m_highNs) / 2;
}
