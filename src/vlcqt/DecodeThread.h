#pragma once

#include <QThread>

#include <atomic>
#include <memory>

class VideoParam;

// Demultiplexer of one stream: opens it (RTSP over TCP, with a socket time-out), opens
// the video decoder and queues the video packets until the stream's stop flag is set.
class DecodeThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kMaxEofInRow = 8;
    static constexpr int kEofWaitMs = 200;
    static constexpr int kSocketTimeoutUs = 1000000;

    explicit DecodeThread(std::shared_ptr<VideoParam> param);
    ~DecodeThread() override;

    // Threads of this class and DecodeVideoThread that have not ended yet.
    static int running();

signals:
    void sig_ready(bool video, bool audio);
    void sig_error(const QString &str);

protected:
    void run() override;

private:
    bool open(QString *error);
    void readLoop();

    std::shared_ptr<VideoParam> m_param;
    bool m_readySent = false;
};
