#pragma once

#include "AudioMixer.h"
#include "AvPointers.h"
#include "CaptureEncoder.h"
#include "OutputStream.h"

#include <QString>
#include <QThread>

#include <atomic>

class CaptureAudio;
class CaptureVideo;
struct AVFrame;

// The screen-recording engine: one worker thread that encodes the screen source and the
// sound of the microphone and the speakers into one MP4 file.
class CaptureManager : public QThread
{
    Q_OBJECT
public:
    enum SourceFlag { VideoSource = 1, MicrophoneSource = 2, SpeakerSource = 4 };

    explicit CaptureManager(QObject *parent = nullptr);
    ~CaptureManager() override;

    void setFileName(const QString &name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }

    bool start();
    bool stop();
    void pause(bool paused);

    // Sources that opened at the last start (SourceFlag bits).
    int sourceFlags() const { return m_sourceFlags; }
    CaptureVideo *screenSource() const { return m_video; }

signals:
    void sig_captureFinished(QString videoName);
    void sig_deviceInvalidated();
    void sig_error(QString error);

protected:
    void run() override;

private:
    // Set-up (the encoders and the file are CaptureEncoder's).
    bool initFilter(const char *description);
    bool waitForSource(CaptureAudio *source);

    // Steps.
    void interleave();
    void drain();
    bool videoFirst() const;
    bool audioPending() const;
    void writeVideoFrame(bool drainToAudio);
    AVFrame *getVideoFrame();
    AvFramePtr getAudioFrame(OutputStream *path, CaptureAudio *source);
    bool writeAudioFrame();
    bool encodeAudio(AVFrame *frame);
    bool encodeAndWrite(OutputStream *path, AVFrame *frame, const char *who);
    bool pathFinished(const OutputStream &path) const;
    void closeStreams();

    CaptureAudio *m_mic = nullptr;
    CaptureAudio *m_speaker = nullptr;
    CaptureVideo *m_video = nullptr;
    int m_sourceFlags = 0;
    std::atomic<bool> m_stopRequested{false};
    bool m_prepared = false;
    bool m_stopping = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_encoderFailed{false};
    QString m_fileName;
    QString m_runFileName;
    CaptureEncoder m_encoder;
    AudioMixer m_mixer;
    OutputStream m_micOutput;
    OutputStream m_speakerOutput;
    OutputStream m_videoOutput;
    int m_width = 0;
    int m_height = 0;
    qint64 m_audioClock = -1;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    qint64 m_audioOutPts = 0;
};
