#pragma once

#include "AudioEndpoint.h"

#include <QByteArray>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;

// An audio endpoint over a PulseAudio record stream: the default source (the microphone)
// or the default sink's monitor (what the speakers play). A stream whose source goes away
// is not moved elsewhere: it fails, and the endpoint reports itself lost.
class PulseAudioEndpoint : public AudioEndpoint
{
public:
    enum Kind { Microphone, SpeakerMonitor };

    // sourceName empty: the default source of the kind.
    explicit PulseAudioEndpoint(Kind kind, const QString &sourceName = QString());
    ~PulseAudioEndpoint() override;

    bool open() override;
    bool start(bool loopback, QString *error) override;
    WaveFormat format() const override { return m_format; }
    int bufferFrames() const override { return m_bufferFrames; }
    int size(Status *status) override;
    const char *read(int *frames, bool *silent, Status *status) override;
    void release(int frames) override;
    qint64 capturedAt() const override { return m_peekCapturedAt; }
    bool lost() const override;
    bool deliversSilence() const override { return true; }
    void close() override;

    QString sourceName() const { return QString::fromUtf8(m_source); }

private:
    bool connectContext();
    bool findSource();
    bool peek(Status *status);
    qint64 captureTimeLocked();
    bool lostLocked() const;

    Kind m_kind;
    QByteArray m_requested;
    QByteArray m_source;
    int m_sourceRate = 0;
    int m_sourceChannels = 0;
    WaveFormat m_format;
    int m_bufferFrames = 0;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    const void *m_peekData = nullptr;
    size_t m_peekBytes = 0;
    bool m_peeked = false;
    qint64 m_peekCapturedAt = -1;
    pa_operation *m_timingUpdate = nullptr; // a timing answer asked for
};
