#pragma once

#include "MediaThread.h"

#include <memory>

class VideoParam;
struct AVCodecContext;

// Demultiplexer of one stream: opens it (RTSP over TCP with a short socket time-out; HTTP
// with a longer one and reconnection), opens the decoders of its last video and sound
// streams and queues their packets until the stream's stop flag is set. It carries out
// the player's seeks, holds back while a file's queues are full, and tells when a file has
// ended or a live source is lost. A file whose reading fails waits for a seek to read
// again; a live source reads on while paused and at the resume keeps only what is newest.
class DecodeThread : public MediaThread
{
    Q_OBJECT
public:
    static constexpr int kMaxEofInRow = 8;
    static constexpr int kEofWaitMs = 200;
    static constexpr int kSocketTimeoutUs = 1000000; // RTSP
    // HTTP: a read waits this long before the connection counts as lost; a lost one is
    // opened again at the same offset for up to kHttpReconnectMaxS seconds.
    static constexpr int kHttpTimeoutUs = 10000000;
    static constexpr int kHttpReconnectMaxS = 4;
    static constexpr int kSeekSettleMs = 300;
    // A file's reader holds back while more than these wait and both queues hold more
    // than kHoldFloor (or, without sound, while the video queue is full on its own).
    static constexpr int kHoldVideo = 60;
    static constexpr int kHoldAudio = 120;
    static constexpr int kHoldFloor = 10;

    explicit DecodeThread(std::shared_ptr<VideoParam> param, QObject *parent = nullptr);

signals:
    void sig_ready(bool video, bool audio);
    void sig_error(const QString &str);
    void sig_audio(int type);
    void sig_reconnect();

protected:
    void run() override;

private:
    bool open();
    bool openDecoder(int index, AVCodecContext **context);
    void readLoop();
    void seek();
    void catchUp();
    bool holdBack() const;
    void noteArrival(qint64 pts);
    void fail(const QString &logLine);
    bool sleepUnlessStopped(int ms);

    std::shared_ptr<VideoParam> m_param;
    bool m_readySent = false;
    bool m_readFailed = false; // a file: reading failed, nothing is read until a seek
    // Live pacing: the least (arrival - time stamp) of this and the previous window.
    qint64 m_windowStartUs = 0;
    qint64 m_windowMin = 0;
    qint64 m_previousMin = 0;
};
