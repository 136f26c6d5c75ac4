#pragma once

#include <QMutex>
#include <QPair>
#include <QPoint>
#include <QVector>

#include <atomic>
#include <thread>

typedef struct _XDisplay Display;

// Watches one point of the screen through an X connection of its own, reading it every two
// milliseconds or so, and notes when it turned white after being dark: the wall-clock time
// half-way between the last dark read and the first white one. It takes no timing from the
// recording engine nor from the window that flashes. It also notes when the X server kept a
// read waiting (its thread runs ahead of the machine's load, so a long wait is the server's).
class FlashWatch
{
public:
    explicit FlashWatch(const QPoint &point);
    ~FlashWatch();

    bool isWatching() const { return m_running; }
    QVector<qint64> onsets() const;
    // For each onset, the time between the dark read and the white one around it (ms): the
    // onset is known within half of it.
    QVector<qint64> onsetGaps() const;
    // The longest time between two reads (how finely the onsets are known).
    qint64 longestGapMs() const { return m_longestGapMs; }
    // The times (from, to) during which no read was answered for longer than a screen grab
    // may take (the grabs of a recording could not be answered either).
    QVector<QPair<qint64, qint64>> stalls() const;

private:
    void watch(Display *display);

    QPoint m_point;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<qint64> m_longestGapMs{0};
    mutable QMutex m_lock;
    QVector<qint64> m_onsets;
    QVector<qint64> m_onsetGaps;
    QVector<QPair<qint64, qint64>> m_stalls;
};
