#pragma once

#include "OutputStream.h"

#include <QtGlobal>

#include <atomic>
#include <functional>

class CaptureEncoder;
class CaptureVideo;
class TakeClock;
struct AVFrame;
struct CapturedFrame;

// The pictures of a take: frame after frame of the file, each the picture grabbed nearest
// to the frame's time; a frame without a new picture in time repeats the one before (a lost
// frame), and the pictures after it stay at their own times.
class VideoWriter
{
public:
    // timeline brings the take's clock up to date (pauses clicked meanwhile) and returns it.
    VideoWriter(CaptureEncoder *encoder, CaptureVideo *source, std::function<const TakeClock &()> timeline,
                const std::atomic<bool> *stopRequested);

    // For a new take.
    void reset();
    void setActive(bool active) { m_active = active; }
    // The take's stream goes (its counts stay until the next take).
    void close();
    bool isActive() const { return m_active; }
    OutputStream *output() { return &m_out; }
    const OutputStream &stream() const { return m_out; }
    // The screen source still grabs: sound on its way holds up no picture meanwhile.
    bool picturesGoOn() const;
    // The sound's position the pictures have reached (0 before the first picture).
    qint64 reachedSamples() const;

    // The next frame: its picture once every picture for it is in (a later one is queued, the
    // grab is late, or the screen has ended); after the stop, with the source drained, the
    // encoder's flush.
    void writeFrame();

    // Of the take so far: frames that repeated the picture before, the most of them in a row,
    // and pictures left out for a newer one of the same frame.
    int lostFrames() const { return m_lostFrames; }
    int longestLostRun() const { return m_longestLostRun; }
    int supersededPictures() const { return m_superseded; }

private:
    AVFrame *copyPicture(const CapturedFrame &captured);

    CaptureEncoder *m_encoder;
    CaptureVideo *m_source;
    std::function<const TakeClock &()> m_timeline;
    const std::atomic<bool> *m_stopRequested;
    OutputStream m_out;
    bool m_active = false;
    std::atomic<int> m_lostFrames{0};
    int m_lostRun = 0;
    std::atomic<int> m_longestLostRun{0};
    std::atomic<int> m_superseded{0};
};
