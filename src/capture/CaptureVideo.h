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

// One captured picture in a pool buffer, stamped with the wall-clock time of its grab.
struct CapturedFrame
{
    uchar *data = nullptr;
    int size = 0;
    int bufferIndex = -1;
    qint64 msecsSinceEpoch = -1;
    bool isEmpty() const { return data == nullptr; }
};

// The screen source of the recording engine: reads the screen on a thread of its own and
// converts each picture to BGRA into a fixed pool of buffers, stamped with the time of its
// grab; the engine places each picture in its file by that time.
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
    // While holding (before a take's clock starts), a grab without a free buffer takes the
    // oldest queued picture's; during a take, that of the queued picture whose loss leaves the
    // shortest gap between the pictures.
    void setHolding(bool holding) { m_holding = holding; }
    bool isRunning() const { return m_running; }
    int pixelFormat() const { return m_pixelFormat; }

    // The newest picture grabbed before the given time (empty when there is none); the older
    // ones are given back and counted in *superseded. It stays valid until releaseFrame.
    CapturedFrame takeFrame(qint64 grabbedBefore, int *superseded);
    void releaseFrame(int bufferIndex);
    // The grab time of the newest queued picture; -1 when none is queued.
    qint64 newestTime() const;
    int frameCount() const;
    // Empties the queue and gives its buffers back.
    void clearFrames();
    void releaseBuffers();

    // Pictures dropped during a take because every pool buffer was busy (queued pictures
    // given up for newer ones, grabs left out while the engine held every buffer), since the
    // capture started.
    int droppedFrames() const { return m_dropped; }

signals:
    void sig_error(QString error);

protected:
    void run() override;

private:
    static int interruptCallback(void *opaque);
    bool openInput(AvInputContextPtr *input, AvCodecContextPtr *decoder, int *streamIndex);
    void buildPool(int bytes);
    bool hasFreeBuffer();
    int takeFreeBuffer(uchar **data);
    void queueFrame(int index, qint64 grabbedAt);

    std::atomic<bool> m_stopRequested{false};
    bool m_opened = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_holding{false};
    QList<FrameBuffer> m_pool;
    QList<CapturedFrame> m_queue;
    mutable QMutex m_lock;
    int m_width = 0;
    int m_height = 0;
    std::atomic<int> m_pixelFormat{-1};
    std::atomic<int> m_dropped{0};
};
