#pragma once

#include <QtGlobal>

// The timeline of one take. Time 0 of the file is the wall-clock time at which the clock
// starts (after the set-up). The file's sound is its master: each packet of the clock source
// anchors a position of the sound (samples at 44,100 Hz) to the wall-clock time at which
// it was captured, and pictures, stamped with the wall-clock time of their grab, are placed
// through the newest anchor. Without sound, positions follow the wall clock from time 0.
// A pause is cut out: the sound after it goes on from where it stopped, and so do the
// pictures placed by it; without sound the clock stands still while paused.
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

    // Where a source's sound starts in the file: device frames captured before time 0 to
    // leave out, or samples of silence to put before sound captured after it.
    struct Lead
    {
        qint64 skipFrames = 0;
        qint64 silence = 0;
    };

    void start(qint64 wallMs);
    bool isStarted() const { return m_started; }
    qint64 startTime() const { return m_start; }

    void anchor(qint64 wallMs, qint64 position);
    // The time the take has spent paused: without sound the clock stands still meanwhile.
    void setPausedTime(qint64 ms) { m_paused = ms; }
    // The wall-clock time of a position of the file's sound.
    qint64 wallTime(qint64 position) const;
    // Where a wall-clock time lies in the file, in frames.
    double framePosition(qint64 wallMs) const;
    // Pictures grabbed before this time belong to frames up to and including this one.
    qint64 frameEnd(qint64 frame) const;
    // A picture grabbed at this time went to this frame.
    void placed(qint64 frame, qint64 grabbedAt);
    double phase() const { return m_phase; }
    Lead lead(qint64 capturedAtMs, int deviceRate) const;

private:
    bool m_started = false;
    qint64 m_start = 0;
    qint64 m_paused = 0;
    bool m_anchored = false;
    qint64 m_anchorWall = 0;
    qint64 m_anchorPosition = 0;
    double m_phase = 0; // frames, within half a frame
};
