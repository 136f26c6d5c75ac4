#pragma once

#include <QtGlobal>

// The screen source's steady schedule of grabs, 15 a second from the first one on, in
// nanoseconds of its own clock. A grab that comes late is not made up for by a burst: the
// next one keeps its time. A picture shows the screen as it was when the X server read it, so
// it stands for the last time of the schedule at or before the end of that read, never one
// before the time it was due: it is placed less than a frame before what it shows, and the
// next grab is due within a frame of the read (a grab placed a time later would leave the
// screen unread for up to two frames). A read the machine held up past a frame goes to a later
// time, and the times it passed get no picture; an answer held up after the read moves nothing.
class GrabSchedule
{
public:
    static const qint64 kIntervalNs = 1000000000LL / 15;

    // Starts the schedule (again) with a grab due now.
    void restart(qint64 nowNs) { m_nextNs = nowNs; }
    // How long until the next grab is due; zero or less when it is.
    qint64 waitNs(qint64 nowNs) const { return m_nextNs - nowNs; }
    // A grab begins now: it is due at the time of the schedule nearest to now (the times
    // missed before get no grab).
    qint64 begin(qint64 nowNs);
    // The grab begun last read the screen until then (its return, where that is not known):
    // the time of the schedule its picture stands for. The next grab is due a frame after it.
    qint64 placed(qint64 readNs);

private:
    qint64 m_nextNs = 0;
    qint64 m_dueNs = 0;
};
