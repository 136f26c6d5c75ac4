#pragma once

#include "AudioMixer.h"
#include "AvPointers.h"
#include "OutputStream.h"

#include <QtGlobal>

#include <atomic>
#include <functional>

class CaptureAudio;
class CaptureEncoder;
class TakeClock;
class VideoWriter;
struct AVFrame;

// The sound of a take: the microphone's and the speakers' paths, each placed at its capture
// times, cut into the encoder's frames, mixed when both are on, and encoded.
class AudioWriter
{
public:
    // timeline brings the take's clock up to date (pauses clicked meanwhile) and returns it.
    AudioWriter(CaptureEncoder *encoder, CaptureAudio *microphone, CaptureAudio *speakers, const VideoWriter *pictures,
                std::function<const TakeClock &()> timeline, const std::atomic<bool> *stopRequested);

    // For a new take, with the sources that opened.
    void reset(bool microphone, bool speakers);
    bool microphoneOn() const { return m_micOn; }
    bool speakersOn() const { return m_speakerOn; }
    OutputStream *microphonePath() { return &m_mic; }
    OutputStream *speakerPath() { return &m_speaker; }
    // Once the encoder is open: the mix of both paths (when both are on); false when it failed.
    bool setUpMix();
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

    // The position (samples) the file's sound has reached.
    qint64 reachedSamples() const;
    // Sound of a source not yet in the file.
    bool pending() const;
    // Every path can give its next frame without waiting for its device.
    bool ready() const;
    // The next frame of sound, if there is one; when both paths are done, the rest of the
    // mix and the encoder's flush.
    void writeFrame();

    // Times the sound of each path was moved to its capture time.
    int microphoneMoves() const { return m_mic.moves; }
    int speakerMoves() const { return m_speaker.moves; }

private:
    static bool finished(const OutputStream &path);
    AvFramePtr takeFrame(OutputStream *path, CaptureAudio *source);
    bool encode(AVFrame *frame);

    CaptureEncoder *m_encoder;
    CaptureAudio *m_micSource;
    CaptureAudio *m_speakerSource;
    const VideoWriter *m_pictures;
    std::function<const TakeClock &()> m_timeline;
    const std::atomic<bool> *m_stopRequested;
    AudioMixer m_mixer;
    OutputStream m_mic;
    OutputStream m_speaker;
    bool m_micOn = false;
    bool m_speakerOn = false;
    bool m_active = false;
    qint64 m_outPts = 0;
};
