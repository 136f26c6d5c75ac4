#pragma once

#include <QtGlobal>

// Maps the X server's time stamps (milliseconds, wrapping at 2^32) onto this machine's
// monotonic clock. A stamp the server made while a request was out lies between the request's
// sending and its answer, which bounds the offset between the two clocks; every quick answer
// narrows the bounds. Bounds that no longer meet (a clock that jumped) start again from the
// newest stamp.
class XServerClock
{
public:
    // A stamp made while a request was out: sent and answered on the monotonic clock (ns).
    void add(quint32 stampMs, qint64 sentNs, qint64 backNs);
    // The monotonic time (ns) of a stamp: the middle of what the bounds allow; -1 before the
    // first stamp was added.
    qint64 toLocalNs(quint32 stampMs) const;
    // How far apart the bounds are (ns): the most the mapped times may be off.
    qint64 uncertaintyNs() const { return m_known ? m_highNs - m_lowNs : -1; }

private:
    // The stamp as a count that does not wrap, near the newest stamp added.
    qint64 unwrapped(quint32 stampMs) const;

    bool m_known = false;
    qint64 m_lastMs = 0;
    // The server's clock less the monotonic one, in ns: at least low, less than high.
    qint64 m_lowNs = 0;
    qint64 m_highNs = 0;
};
