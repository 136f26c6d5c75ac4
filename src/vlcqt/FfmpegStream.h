#pragma once

#include "FrameParam.h"
#include "Vlc.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <memory>

class VideoParam;
class DecodeThread;
class DecodeVideoThread;

// The FFmpeg back end of a player for live rtsp:// streams: a demultiplexer and a video
// decoder thread per connection. Each picture is shown cachingMs after its arrival (the
// media option ":network-caching"), which smooths an uneven network. A live stream that
// fails or is lost reports Error and connects again after kReconnectMs until stop().
// stop() only asks the threads to end and waits a moment; a thread that needs longer
// ends on its own (its network calls are interrupted) and deletes itself.
class FfmpegStream : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReconnectMs = 2000;
    static constexpr int kStopWaitMs = 150;

    explicit FfmpegStream(QObject *parent = nullptr);
    ~FfmpegStream() override;

    // cachingMs: 0 to 60000 (out of range is clamped).
    void start(const QString &url, int cachingMs = 0);
    void stop();
    bool isActive() const { return !m_url.isEmpty(); }
    Vlc::State state() const { return m_state; }
    QString errorText() const { return m_errorText; }
    void setOutputSize(const QSize &size);
    // Source wall-clock time (us since the epoch) of the last picture handed on; 0 when unknown.
    qint64 lastSourceTimeUs() const { return m_lastSourceUs; }

    // Decoder threads of all streams that have not ended and been freed yet.
    static int runningThreads();

signals:
    void stateChanged(Vlc::State state);
    void frameReady(const QImage &frame);

private:
    void connectNow();
    void releaseThreads();
    void onReady();
    void onFrame(const FrameParam &fp);
    void onError(const QString &text);
    void onLost();
    void setState(Vlc::State state);

    QString m_url;
    int m_cachingMs = 0;
    int m_failuresInRow = 0;
    QSize m_outputSize;
    std::shared_ptr<VideoParam> m_param;
    QPointer<DecodeThread> m_demux;
    QPointer<DecodeVideoThread> m_decoder;
    QTimer m_reconnect;
    Vlc::State m_state = Vlc::Idle;
    QString m_errorText;
    qint64 m_lastSourceUs = 0;
};
