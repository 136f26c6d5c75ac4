#pragma once

#include "AvPointers.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <QThread>
#include <QVector>

#include <atomic>
#include <limits>

// One picture buffer of the screen source's pool.
struct FrameBuffer
{
    uchar *data = nullptr;
    int size = 0;
    bool inUse = false;
};

// One captured picture in a pool buffer (the encoder's planar 4:2:0 layout, the planes one
// after the other), stamped with the wall-clock time of its grab.
struct CapturedFrame
{
    uchar *data = nullptr;
    int size = 0;
    int bufferIndex = -1;
    qint64 msecsSinceEpoch = -1;
    bool isEmpty() const { return data == nullptr; }
};

// The screen source of the recording engine: reads the screen on a thread of its own on a
// steady schedule, converts each picture to the encoder's format into a fixed pool of
// buffers and stamps it with the time of its grab; the engine places each picture in its
// file by that time. The grab never waits for the engine: while the engine holds every
// picture back, a queued picture makes room (see setHolding).
class CaptureVideo : public QThread
{
    Q_OBJECT
public:
    // Three seconds of pictures: an engine held up that long loses none of them.
    static const int kPoolSize = 45;
    static constexpr qint64 kNotYet = std::numeric_limits<qint64>::max();

    explicit CaptureVideo(QObject *parent = nullptr);
    ~CaptureVideo() override;

    void setSize(int width, int height);
    bool open();
    bool start();
    bool stop();
    // A pause from a wall-clock time on: pictures grabbed from then on are left out and the
    // screen is not grabbed (the grab stays open). Ended at a wall-clock time, the grabs go
    // on at the time given and on its schedule from then on.
    void beginPause(qint64 fromMs);
    void endPause(qint64 toMs, qint64 firstGrabMs);
    // While holding (before a take's clock starts), a grab without a free buffer takes the
    // oldest queued picture's; during a take, that of the queued picture whose loss leaves the
    // shortest gap between the pictures.
    void setHolding(bool holding) { m_holding = holding; }
    bool isRunning() const { return m_running; }
    int pixelFormat() const { return m_pixelFormat; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The newest picture grabbed before the given time (empty when there is none); the older
    // ones are given back and counted in *superseded. It stays valid until releaseFrame.
    CapturedFrame takeFrame(qint64 grabbedBefore, int *superseded);
    void releaseFrame(int bufferIndex);
    // The grab time of the newest queued picture; -1 when none is queued.
    qint64 newestTime() const;
    // The grab time of the oldest queued picture grabbed at or after a time; -1 when none is.
    qint64 firstTimeFrom(qint64 ms) const;
    int frameCount() const;
    // Empties the queue and gives its buffers back.
    void clearFrames();
    void releaseBuffers();

    // Pictures dropped during a take because every pool buffer was busy (queued pictures
    // given up for newer ones), since the capture started.
    int droppedFrames() const { return m_dropped; }
    // The grabs whose read of the screen the X server held more than half a frame after they
    // began, since the capture started (wall-clock ms: begun, read): the frames they stood for
    // went to later ones.
    QVector<QPair<qint64, qint64>> slowGrabs() const;

signals:
    void sig_error(QString error);

protected:
    void run() override;

private:
    void buildPool(int bytes);
    int takeFreeBuffer(uchar **data);
    void queueFrame(int index, qint64 grabbedAt);
    // False when the picture falls in a pause (it is left out).
    bool outsidePause(qint64 grabbedAt) const;

    std::atomic<bool> m_stopRequested{false};
    bool m_opened = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_holding{false};
    QList<FrameBuffer> m_pool;
    QList<CapturedFrame> m_queue;
    mutable QMutex m_lock;
    int m_width = 0;
    int m_height = 0;
    std::atomic<int> m_pixelFormat{-1};
    std::atomic<int> m_dropped{0};
    // The last pause (guarded by m_lock): from, to (kNotYet while it lasts), and the wall-clock
    // time of the first grab after it (-1 once the schedule has taken it).
    qint64 m_pauseFrom = kNotYet;
    qint64 m_pauseTo = kNotYet;
    qint64 m_resumeGrabMs = -1;
    QVector<QPair<qint64, qint64>> m_slowGrabs; // guarded by m_lock
};
