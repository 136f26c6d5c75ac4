#pragma once

#include <QVector>
#include <QtGlobal>

#include <limits>

// The timeline of one take. Time 0 of the file is the wall-clock time at which the clock
// starts (after the set-up); a pause is cut out of it, from the wall-clock time of the click
// that paused the take to that of the click that resumed it. Every source goes where its own
// capture time lies on that timeline: sound (samples at 44,100 Hz) by the wall-clock time at
// which each packet was captured, pictures by the wall-clock time of their grab. No source
// follows another: a source that moves (sound the sound server handed over late, pictures
// lost in a row) moves nothing else.
class TakeClock
{
public:
    static const int kSampleRate = 44100;
    static const int kFrameRate = 15;
    static const int kSamplesPerFrame = kSampleRate / kFrameRate;
    // The wall-clock time of a position that lies beyond a pause not yet ended.
    static constexpr qint64 kNotYet = std::numeric_limits<qint64>::max();

    void start(qint64 wallMs);
    bool isStarted() const { return m_started; }
    qint64 startTime() const { return m_start; }

    // A pause from a wall-clock time on; nothing after it has a place until it ends.
    void beginPause(qint64 fromMs);
    void endPause(qint64 toMs);
    // A whole pause at once.
    void addPause(qint64 fromMs, qint64 ms);
    bool isPaused() const { return m_open; }
    // The time cut out by the pauses ended so far.
    qint64 pausedTime() const;

    // Where a wall-clock time lies on the take's timeline, in samples: time since time 0
    // less the pauses before it (a time within a pause lies where the pause begins).
    double wallPosition(qint64 wallMs) const;
    // The wall-clock time of a position of the timeline: the earliest time that lies there
    // (the start of a pause at its cut); kNotYet beyond the start of a pause not yet ended.
    qint64 wallTime(qint64 position) const;
    // Where a wall-clock time lies in the file, in frames.
    double framePosition(qint64 wallMs) const;
    // Pictures grabbed before this time belong to frames up to and including this one (each
    // picture goes to the frame nearest to its grab).
    qint64 frameEnd(qint64 frame) const;
    // The wall-clock time of the first frame's time at or after a wall-clock time (grabs from
    // then on, a frame apart, fall on the frames' times).
    qint64 nextFrameTime(qint64 wallMs) const;

private:
    struct Pause
    {
        qint64 from;
        qint64 to; // kNotYet while it lasts
    };

    bool m_started = false;
    bool m_open = false;
    qint64 m_start = 0;
    QVector<Pause> m_pauses; // in order
};
