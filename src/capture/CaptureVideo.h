#pragma once

#include "AvPointers.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>

// One picture buffer of the screen source's pool.
struct FrameBuffer
{
    uchar *data = nullptr;
    int size = 0;
    bool inUse = false;
};

// One captured picture: a pool buffer (bufferIndex >= 0) or the repeat buffer (-1).
struct CapturedFrame
{
    uchar *data = nullptr;
    int size = 0;
    int bufferIndex = -1;
    qint64 msecsSinceEpoch = -1;
    bool isEmpty() const { return data == nullptr; }
};

// The screen source of the recording engine: reads the screen on a thread of its own,
// converts each picture to BGRA into a fixed pool of buffers and hands the pictures out
// in step with the engine's audio clock.
class CaptureVideo : public QThread
{
    Q_OBJECT
public:
    static const int kPoolSize = 15;

    explicit CaptureVideo(QObject *parent = nullptr);
    ~CaptureVideo() override;

    void setSize(int width, int height);
    bool open();
    bool start();
    bool stop();
    void setPaused(bool paused);
    bool isRunning() const { return m_running; }
    int pixelFormat() const { return m_pixelFormat; }

    // A pool picture stays valid until releaseFrame; the repeat picture (bufferIndex -1, the
    // last picture given back) until the next takeFrame.
    CapturedFrame takeFrame(qint64 audioClock);
    void releaseFrame(int bufferIndex);
    int frameCount() const;
    void clearFrames();
    void releaseBuffers();

    // Pictures dropped because every pool buffer was busy, since the capture started.
    int droppedFrames() const { return m_dropped; }

signals:
    void sig_error(QString error);

protected:
    void run() override;

private:
    static int interruptCallback(void *opaque);
    bool openInput(AvInputContextPtr *input, AvCodecContextPtr *decoder, int *streamIndex);
    void buildPool(int bytes);
    int takeFreeBuffer(uchar **data);
    void queueFrame(int index);

    std::atomic<bool> m_stopRequested{false};
    bool m_opened = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    QList<FrameBuffer> m_pool;
    QList<CapturedFrame> m_queue;
    CapturedFrame m_repeatFrame;
    int m_lastHanded = -1;
    mutable QMutex m_lock;
    int m_width = 0;
    int m_height = 0;
    std::atomic<int> m_pixelFormat{-1};
    std::atomic<int> m_dropped{0};
};
