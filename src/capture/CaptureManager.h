#pragma once

#include "AudioMixer.h"
#include "AvPointers.h"
#include "CaptureEncoder.h"
#include "OutputStream.h"
#include "TakeClock.h"

#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

class CaptureAudio;
class CaptureVideo;
struct AVFrame;
struct CapturedFrame;

// The screen-recording engine: one worker thread that encodes the screen source and the
// sound of the microphone and the speakers into one MP4 file. The take's clock starts once
// the encoders, the file and the sources are ready; every picture goes to the frame of the
// time it was grabbed (TakeClock), a frame without a new picture in time repeats the last one.
class CaptureManager : public QThread
{
    Q_OBJECT
public:
    enum SourceFlag { VideoSource = 1, MicrophoneSource = 2, SpeakerSource = 4 };

    explicit CaptureManager(QObject *parent = nullptr);
    ~CaptureManager() override;

    void setFileName(const QString &name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }

    // Starts the sources ahead of a take (during the countdown: the sound server starts a
    // capture stream slowly). What they capture before the take's clock starts is left out;
    // stop() ends them when no take follows.
    bool prepare();
    // Returns once the take's clock has started (or the start has failed): what the screen
    // shows and the sources hear from then on is in the file. Starts the sources that
    // prepare() has not.
    bool start();
    bool stop();
    void pause(bool paused);

    // Sources that opened at the last start (SourceFlag bits).
    int sourceFlags() const { return m_sourceFlags; }
    CaptureVideo *screenSource() const { return m_video; }
    // The wall-clock time (ms since the epoch) of time 0 of the last take's file; -1 before.
    qint64 clockStart() const { return m_clockStart; }
    // Of the last take: frames that repeated the picture before (no new one grabbed in
    // time), and pictures grabbed but left out (a newer one for the same frame, or no free
    // buffer while the engine was behind).
    int lostFrames() const { return m_lostFrames; }
    // Of the last take: the most frames lost one after the other.
    int longestLostRun() const { return m_longestLostRun; }
    int droppedPictures() const { return m_droppedPictures; }

signals:
    void sig_captureFinished(QString videoName);
    void sig_deviceInvalidated();
    void sig_error(QString error);

protected:
    void run() override;

private:
    // Set-up (the encoders and the file are CaptureEncoder's).
    bool setUp(const QByteArray &name);
    bool initFilter(const char *description);
    bool waitForSource(CaptureAudio *source);
    void startClock();
    void syncPauses();
    void markReady();

    // Steps.
    void interleave();
    void drain();
    bool videoFirst() const;
    bool audioPending() const;
    bool audioReady() const;
    void writeVideoFrame();
    AVFrame *convertPicture(const CapturedFrame &captured);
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
    TakeClock m_clock;
    std::atomic<qint64> m_clockStart{-1};
    qint64 m_startAskedMs = 0;
    std::atomic<bool> m_paused{false};
    qint64 m_pauseStartedMs = 0;
    QMutex m_pauseLock;
    QVector<QPair<qint64, qint64>> m_pauses; // of the take so far: from, ms (guarded by m_pauseLock)
    int m_clockPauses = 0;                   // pauses the clock has
    std::atomic<int> m_lostFrames{0};
    int m_lostRun = 0;
    std::atomic<int> m_longestLostRun{0};
    std::atomic<int> m_droppedPictures{0};
    int m_droppedBeforeClock = 0;
    QMutex m_readyLock;
    QWaitCondition m_readyCondition;
    bool m_ready = false;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    qint64 m_audioOutPts = 0;
};
