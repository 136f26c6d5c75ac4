#pragma once

#include "AudioWriter.h"
#include "CaptureEncoder.h"
#include "TakeClock.h"
#include "VideoWriter.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class CaptureAudio;
class CaptureVideo;

// The screen-recording engine: one worker thread that encodes the screen source and the
// sound of the microphone and the speakers into one MP4 file. The take's clock starts once
// the encoders, the file and the sources are ready; every picture and every sound goes to
// the place of the time it was captured (TakeClock), a frame without a new picture in time
// repeats the last one. A take whose file can no longer be written ends by itself and keeps
// what it recorded.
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
    // Cuts the take at this instant, in the picture and the sound alike, until it resumes.
    void pause(bool paused);

    // Sources that opened at the last start (SourceFlag bits).
    int sourceFlags() const { return m_sourceFlags; }
    CaptureVideo *screenSource() const { return m_video; }
    // The wall-clock time (ms since the epoch) of time 0 of the last take's file; -1 before.
    qint64 clockStart() const { return m_clockStart; }
    // Of the last take: frames that repeated the picture before (no new one grabbed in
    // time), and pictures grabbed but left out (a newer one for the same frame, or no free
    // buffer while the engine was behind).
    int lostFrames() const { return m_pictures.lostFrames(); }
    // Of the last take: the most frames lost one after the other.
    int longestLostRun() const { return m_pictures.longestLostRun(); }
    int droppedPictures() const;

signals:
    // The take's file is finished (also the part kept of a take that ended by itself).
    void sig_captureFinished(QString videoName);
    void sig_deviceInvalidated();
    void sig_error(QString error);

protected:
    void run() override;

private:
    bool setUp(const QByteArray &name);
    bool waitForSource(CaptureAudio *source);
    void startClock();
    void markReady();
    // The take's clock with the pauses clicked so far (the engine thread's own copy).
    const TakeClock &timeline();

    void interleave();
    void drain();
    bool videoFirst() const;
    // The end of a take whose file could not be written: what it holds is kept, made an
    // ordinary file where there is room; false when nothing was kept.
    bool keepCutShortTake();
    void closeStreams();

    CaptureAudio *m_mic = nullptr;
    CaptureAudio *m_speaker = nullptr;
    CaptureVideo *m_video = nullptr;
    int m_sourceFlags = 0;
    std::atomic<bool> m_stopRequested{false};
    bool m_prepared = false;
    bool m_stopping = false;
    std::atomic<bool> m_running{false};
    QString m_fileName;
    QString m_runFileName;
    CaptureEncoder m_encoder;
    int m_width = 0;
    int m_height = 0;
    TakeClock m_clock;
    // The clock the clicks of pause() change, and how often they did (guarded by m_pauseLock).
    QMutex m_pauseLock;
    TakeClock m_clicked;
    int m_clicks = 0;
    int m_clicksSeen = 0;
    std::atomic<qint64> m_clockStart{-1};
    qint64 m_startAskedMs = 0;
    std::atomic<int> m_droppedBeforeClock{0};
    QMutex m_readyLock;
    QWaitCondition m_readyCondition;
    bool m_ready = false;
    VideoWriter m_pictures;
    AudioWriter m_sound;
};
