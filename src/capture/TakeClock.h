#pragma once

#include <QPair>
#include <QVector>
#include <QtGlobal>

// The timeline of one take. Time 0 of the file is the wall-clock time at which the clock
// starts (after the set-up); a pause is cut out of it. Every source goes where its capture
// time lies on that timeline: sound (samples at 44,100 Hz) by the wall-clock time at which
// each packet was captured, pictures by the wall-clock time of their grab. The file's sound
// is its master: each packet of the clock source anchors its place in the file to its
// capture time, and pictures and the other sound follow that anchor; without sound,
// positions follow the wall clock from time 0.
// The screen is grabbed 15 times a second on a schedule of its own: the clock follows where
// the grabs fall between two frames (their phase), so that each frame takes the picture
// grabbed nearest to it, and grabs that jitter about a frame's edge do not take turns in
// leaving one frame without a picture and giving the next two. A phase drifting past half a
// frame (the sound's clock and the system's run apart) costs one repeated or one dropped
// picture.
class TakeClock
{
public:
    static const int kSampleRate = 44100;
    static const int kFrameRate = 15;
    static const int kSamplesPerFrame = kSampleRate / kFrameRate;

    void start(qint64 wallMs);
    bool isStarted() const { return m_started; }
    qint64 startTime() const { return m_start; }

    // The clock source's sound captured at wallMs lies at this position of the file.
    void anchor(qint64 wallMs, qint64 position);
    // A pause from a wall-clock time, ms long: its time is not part of the take.
    void addPause(qint64 fromMs, qint64 ms);
    qint64 pausedTime() const { return m_paused; }
    // Where a wall-clock time lies on the take's timeline, in samples: time since time 0
    // less the pauses before it.
    double wallPosition(qint64 wallMs) const;
    // Where sound captured at a wall-clock time belongs in the file: the timeline moved by
    // how far the clock source's sound stands off it at its anchor.
    double soundPosition(qint64 wallMs) const;
    // The wall-clock time of a position of the file's sound (after the pauses so far).
    qint64 wallTime(qint64 position) const;
    // Where a wall-clock time lies in the file, in frames.
    double framePosition(qint64 wallMs) const;
    // Pictures grabbed before this time belong to frames up to and including this one.
    qint64 frameEnd(qint64 frame) const;
    // A picture grabbed at this time went to this frame.
    void placed(qint64 frame, qint64 grabbedAt);
    double phase() const { return m_phase; }

private:
    qint64 pausedBefore(qint64 wallMs) const;

    bool m_started = false;
    qint64 m_start = 0;
    qint64 m_paused = 0;
    QVector<QPair<qint64, qint64>> m_pauses; // from, ms
    bool m_anchored = false;
    double m_offset = 0; // samples: the clock source's sound less the timeline at its anchor
    double m_phase = 0;  // frames, within half a frame
};
