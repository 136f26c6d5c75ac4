#pragma once

#include <QAudio>
#include <QObject>
#include <QPointer>

#include <memory>

class AudioDevice;
class DecodeAudioThread;
class QAudioOutput;
class VideoParam;

// The sound of one stream on the default output: a QAudioOutput (through the sound server)
// reading an AudioDevice that a DecodeAudioThread fills. The output starts over for each
// seek or replay; while the stream is paused it is held.
class AudioPlayback : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBufferMs = 150;

    explicit AudioPlayback(QObject *parent = nullptr);
    ~AudioPlayback() override;

    // Opens the output for the stream's sound (its rate, 2 channels, signed 16-bit) and
    // starts decoding; with held the output starts only at resume() (nothing of the sound
    // reaches the sink before). False, with the stream's sound turned off and a day-log
    // line, when the output cannot play that format.
    bool start(const std::shared_ptr<VideoParam> &param, qreal volume, bool held = false);
    // The output starts over with what the decoder brings for the stream's current serial
    // (held again while the stream is paused).
    void restart();
    void suspend();
    void resume();
    void setVolume(qreal volume);
    // Ends the sound; the decoder thread ends on its own and frees itself.
    void stop();
    QAudioOutput *output() const { return m_output; }

signals:
    // The sound track has been heard to its end.
    void ended();

private:
    void startOutput();
    void onState(QAudio::State state);

    std::shared_ptr<VideoParam> m_param;
    std::shared_ptr<AudioDevice> m_device;
    QAudioOutput *m_output = nullptr;
    QPointer<DecodeAudioThread> m_thread;
    qreal m_volume = 1.0;
    bool m_held = false; // the output has not started yet
};
