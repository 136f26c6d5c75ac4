#include "CaptureVideo.h"

#include "AvErrorText.h"
#include "CaptureErrorText.h"
#include "CaptureLog.h"
#include "GrabSchedule.h"
#include "Logger.h"
#include "ScreenGeometry.h"
#include "ScreenGrabInput.h"
#include "ScreenPictures.h"
#include "ThreadEndWait.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <limits>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

CaptureVideo::CaptureVideo(QObject *parent)
    : QThread(parent)
{}

CaptureVideo::~CaptureVideo()
{
    m_stopRequested = true;
    wait();
    releaseBuffers();
}

void CaptureVideo::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

bool CaptureVideo::open()
{
    if (m_opened)
        return true;
    clearFrames();
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    // The encoder needs even sizes.
    m_width = screen.width() & ~1;
    m_height = screen.height() & ~1;
    m_stopRequested = false;
    m_running = false;
    m_opened = true;
    QMutexLocker locker(&m_lock);
    m_pauseFrom = m_pauseTo = kNotYet;
    m_resumeGrabMs = -1;
    return true;
}

bool CaptureVideo::start()
{
    if (m_running)
        return true;
    if (!m_opened)
        open();
    m_dropped = 0;
    {
        QMutexLocker locker(&m_lock);
        m_slowGrabs.clear();
    }
    QThread::start(QThread::HighestPriority);
    return true;
}

bool CaptureVideo::stop()
{
    if (!m_opened)
        return false;
    m_stopRequested = true;
    ThreadEndWait::wait(this);
    m_opened = false;
    return true;
}

void CaptureVideo::beginPause(qint64 fromMs)
{
    QMutexLocker locker(&m_lock);
    m_pauseFrom = fromMs;
    m_pauseTo = kNotYet;
    m_resumeGrabMs = -1;
}

void CaptureVideo::endPause(qint64 toMs, qint64 firstGrabMs)
{
    QMutexLocker locker(&m_lock);
    if (m_pauseFrom == kNotYet || m_pauseTo != kNotYet)
        return;
    m_pauseTo = toMs;
    m_resumeGrabMs = firstGrabMs;
}

bool CaptureVideo::outsidePause(qint64 grabbedAt) const
{
    QMutexLocker locker(&m_lock);
    return grabbedAt < m_pauseFrom || grabbedAt >= m_pauseTo;
}

void CaptureVideo::buildPool(int bytes)
{
    QMutexLocker locker(&m_lock);
    for (FrameBuffer &b : m_pool)
        av_free(b.data);
    m_pool.clear();
    m_queue.clear();
    for (int i = 0; i < kPoolSize; ++i) {
        FrameBuffer b;
        // Every picture overwrites a whole buffer before it is read, so the pool needs no
        // zeroing (touching 15 full-screen buffers up front delays the first picture).
        b.data = static_cast<uchar *>(av_malloc(size_t(bytes)));
        b.size = bytes;
        m_pool.append(b);
    }
}

int CaptureVideo::takeFreeBuffer(uchar **data)
{
    QMutexLocker locker(&m_lock);
    if (m_pool.size() != kPoolSize)
        return -1;
    int index = -1;
    for (int i = 0; i < m_pool.size() && index < 0; ++i) {
        if (!m_pool[i].inUse)
            index = i;
    }
    if (index < 0 && !m_queue.isEmpty()) {
        // Every buffer is queued. Before the take's clock starts the oldest picture goes. During
        // the take the engine is behind: the queued picture whose loss leaves the shortest gap
        // goes (the oldest, which the engine takes next, stays), so that the frames lose single
        // pictures, spread out, rather than every picture from now on while the engine catches up.
        int victim = 0;
        if (!m_holding && m_queue.size() > 1) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            qint64 shortest = std::numeric_limits<qint64>::max();
            for (int i = 1; i < m_queue.size(); ++i) {
                const qint64 next = i + 1 < m_queue.size() ? m_queue[i + 1].msecsSinceEpoch : now;
                const qint64 gap = next - m_queue[i - 1].msecsSinceEpoch;
                if (gap < shortest) {
                    shortest = gap;
                    victim = i;
                }
            }
        }
        if (!m_holding)
            ++m_dropped;
        index = m_queue.takeAt(victim).bufferIndex;
    }
    if (index < 0)
        return -1;
    m_pool[index].inUse = true;
    *data = m_pool[index].data;
    return index;
}

void CaptureVideo::queueFrame(int index, qint64 grabbedAt)
{
    QMutexLocker locker(&m_lock);
    CapturedFrame f;
    f.data = m_pool[index].data;
    f.size = m_pool[index].size;
    f.bufferIndex = index;
    f.msecsSinceEpoch = grabbedAt;
    m_queue.append(f);
}

void CaptureVideo::run()
{
    // A grab held up by the encoder or anything else on a busy machine leaves its frames
    // without a picture.
    const bool ahead = ScreenGrabInput::runAheadOfOtherWork();
    CaptureLog::add(QStringLiteral("CaptureVideo: the grab runs ahead of other work: %1").arg(ahead));
    ScreenPictures pictures;
    if (!pictures.open(QRect(ScreenGeometry::primaryScreenGeometry().topLeft(), QSize(m_width, m_height)),
                       &m_stopRequested)) {
        emit sig_error(tr("Error starting recording"));
        return;
    }

    SwsContextPtr scaler;
    m_pixelFormat = AV_PIX_FMT_YUV420P;
    buildPool(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, m_width, m_height, 1));

    QElapsedTimer clock;
    clock.start();
    GrabSchedule schedule;
    schedule.restart(0);
    m_running = true;
    while (!m_stopRequested) {
        bool paused = false;
        qint64 resumeGrabMs = -1;
        {
            QMutexLocker locker(&m_lock);
            paused = m_pauseFrom != kNotYet && m_pauseTo == kNotYet;
            std::swap(resumeGrabMs, m_resumeGrabMs);
        }
        if (paused) {
            msleep(10);
            continue;
        }
        // After a pause the grabs keep the frames' schedule of the take.
        if (resumeGrabMs >= 0)
            schedule.restart(clock.nsecsElapsed() + (resumeGrabMs - QDateTime::currentMSecsSinceEpoch()) * 1000000);
        const qint64 waitNs = schedule.waitNs(clock.nsecsElapsed());
        if (waitNs > 0) {
            usleep(quint64(qMin<qint64>(waitNs / 1000, 10000)));
            continue;
        }
        const qint64 beganNs = clock.nsecsElapsed();
        schedule.begin(beganNs);
        ScreenPictures::Picture picture;
        const ScreenPictures::Result read = pictures.read(&picture);
        const qint64 backNs = clock.nsecsElapsed();
        const qint64 backMs = QDateTime::currentMSecsSinceEpoch();
        if (read == ScreenPictures::NoneYet) {
            msleep(10);
            continue;
        }
        if (read == ScreenPictures::Failed) {
            // A screen that can no longer be read ends the recording, reported.
            if (!m_stopRequested)
                emit sig_error(captureAbortText());
            break;
        }
        // A picture is stamped with the time of the schedule it stands for, from when the screen
        // was read: a read a little late (the machine is busy) still stands for its own frame, one
        // held up for a later one; an answer held up after the read moves nothing.
        const qint64 readNs = qBound(beganNs, backNs - picture.readBeforeBackNs, backNs);
        if (readNs - beganNs > GrabSchedule::kIntervalNs / 2) {
            QMutexLocker locker(&m_lock);
            m_slowGrabs.append({backMs - (backNs - beganNs) / 1000000, backMs - (backNs - readNs) / 1000000});
        }
        const qint64 grabbedAt = backMs - (backNs - schedule.placed(readNs)) / 1000000;
        uchar *buffer = nullptr;
        const int index = outsidePause(grabbedAt) ? takeFreeBuffer(&buffer) : -1;
        if (index < 0)
            continue;
        // The picture in the encoder's format, at the asked size (a screen of another size is
        // scaled to it).
        scaler.reset(sws_getCachedContext(scaler.release(), picture.width, picture.height,
                                          AVPixelFormat(picture.pixelFormat), m_width, m_height, AV_PIX_FMT_YUV420P,
                                          SWS_BICUBIC, nullptr, nullptr, nullptr));
        uint8_t *planes[4] = {nullptr};
        int lines[4] = {0};
        int h = av_image_fill_arrays(planes, lines, buffer, AV_PIX_FMT_YUV420P, m_width, m_height, 1);
        if (h >= 0)
            h = scaler ? sws_scale(scaler.get(), picture.planes, picture.lines, 0, picture.height, planes, lines) : -1;
        if (h <= 0) {
            CaptureLog::add(QStringLiteral("CaptureVideo: sws_scale failed: ") + avErrorText(h));
            QMutexLocker locker(&m_lock);
            m_pool[index].inUse = false;
        } else {
            queueFrame(index, grabbedAt);
        }
    }

    scaler.reset();
    pictures.close();
    m_running = false;
}
CapturedFrame CaptureVideo::takeFrame(qint64 grabbedBefore, int *superseded)
{
    QMutexLocker locker(&m_lock);
    CapturedFrame taken;
    while (!m_queue.isEmpty() && m_queue.first().msecsSinceEpoch < grabbedBefore) {
        if (!taken.isEmpty()) {
            m_pool[taken.bufferIndex].inUse = false;
            ++*superseded;
        }
        taken = m_queue.takeFirst();
    }
    return taken;
}

void CaptureVideo::releaseFrame(int bufferIndex)
{
    QMutexLocker locker(&m_lock);
    if (bufferIndex < 0 || bufferIndex >= m_pool.size())
        return;
    m_pool[bufferIndex].inUse = false;
}

qint64 CaptureVideo::newestTime() const
{
    QMutexLocker locker(&m_lock);
    return m_queue.isEmpty() ? -1 : m_queue.last().msecsSinceEpoch;
}

QVector<QPair<qint64, qint64>> CaptureVideo::slowGrabs() const
{
    QMutexLocker locker(&m_lock);
    return m_slowGrabs;
}

qint64 CaptureVideo::firstTimeFrom(qint64 ms) const
{
    QMutexLocker locker(&m_lock);
    for (const CapturedFrame &f : m_queue) {
        if (f.msecsSinceEpoch >= ms)
            return f.msecsSinceEpoch;
    }
    return -1;
}

int CaptureVideo::frameCount() const
{
    QMutexLocker locker(&m_lock);
    return m_queue.size();
}

void CaptureVideo::clearFrames()
{
    QMutexLocker locker(&m_lock);
    for (const CapturedFrame &f : qAsConst(m_queue)) {
        if (f.bufferIndex >= 0 && f.bufferIndex < m_pool.size())
            m_pool[f.bufferIndex].inUse = false;
    }
    m_queue.clear();
}

void CaptureVideo::releaseBuffers()
{
    QMutexLocker locker(&m_lock);
    for (FrameBuffer &b : m_pool)
        av_free(b.data);
    m_pool.clear();
}
