#include "DecodeVideoThread.h"

#include "Logger.h"
#include "VideoParam.h"

#include <QDebug>
#include <QImage>
#include <QSize>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

DecodeVideoThread::DecodeVideoThread(std::shared_ptr<VideoParam> param, QObject *parent)
    : MediaThread(parent)
    , m_param(std::move(param))
{
    FrameParam::registerType();
}

DecodeVideoThread::~DecodeVideoThread()
{
    wait();
    sws_freeContext(m_scaler);
}

void DecodeVideoThread::run()
{
    if (!m_param || !m_param->videoContext) {
        qWarning() << "DecodeVideoThread::run"
                   << (m_param ? "pVideoContext is nullptr..." : "Video Param is nullptr...");
        return;
    }
    AVCodecContext *ctx = m_param->videoContext;
    AVFrame *frame = av_frame_alloc();
    bool draining = false;
    while (!m_param->stopVideo && !m_param->stop) {
        if (!restartIfSeeked()) {
            draining = false;
            msleep(10);
            continue;
        }
        if (held()) {
            msleep(20);
            continue;
        }
        AVPacket *packet = nullptr;
        if (!draining) {
            packet = m_param->videoPackets.pop(20);
            if (!packet) {
                // The file has ended and every packet was sent: let the codec give up
                // the pictures it still holds.
                if (!m_param->endOfFile || m_param->videoPackets.size() > 0)
                    continue;
                draining = true;
            }
        }
        const int rc = avcodec_send_packet(ctx, packet);
        av_packet_free(&packet);
        if (rc < 0 && !draining) {
            qDebug() << "avcodec_send_packet() error: " << rc;
            continue;
        }
        const int serial = m_serial;
        while (!m_param->stopVideo && !m_param->stop && m_param->serial == serial &&
               avcodec_receive_frame(ctx, frame) == 0) {
            handleFrame(frame);
            av_frame_unref(frame);
        }
        if (draining) {
            draining = false;
            if (m_param->serial == serial && !m_param->stop) {
                m_param->videoDrained = true;
                m_param->seekVideoRequest = false;
                emit sig_endFile(0);
            }
        }
    }
    av_frame_free(&frame);
}

// After a seek or replay the codec forgets what it holds once the demultiplexer has
// moved; false while it has not yet.
bool DecodeVideoThread::restartIfSeeked()
{
    bool moved = false;
    if (!m_param->caughtUp(&m_serial, &moved))
        return false;
    if (moved) {
        avcodec_flush_buffers(m_param->videoContext);
        m_dropBefore = m_param->seekVideoRequest ? m_param->seekTarget.load() : -1;
        // A live source resumed: the pictures up to the newest one queued are decoded,
        // not shown.
        if (m_param->live && !m_param->seekVideoRequest) {
            const qint64 newest = m_param->videoPackets.newestTimestamp();
            if (newest != AV_NOPTS_VALUE)
                m_dropBefore = m_param->videoSeconds(newest);
        }
        m_nextDueUs = 0;
    }
    return true;
}

// Paused (unless a seek's picture is still to come), drained, or the player has not yet
// taken the pictures handed on (a file waits for it; a live source drops instead).
bool DecodeVideoThread::held() const
{
    if (m_param->paused && !m_param->seekVideoRequest)
        return true;
    if (m_param->videoDrained)
        return true;
    return !m_param->live && m_param->framesInFlight >= kMaxInFlight;
}

void DecodeVideoThread::handleFrame(AVFrame *frame)
{
    const AVCodecContext *ctx = m_param->videoContext;
    const double duration =
        ctx->framerate.num > 0 && ctx->framerate.den > 0 ? av_q2d(av_inv_q(ctx->framerate)) : 1.0 / m_param->frameRate;
    const double time = frame->best_effort_timestamp != AV_NOPTS_VALUE
                            ? m_param->videoSeconds(frame->best_effort_timestamp)
                            : m_lastTime + duration;
    m_lastTime = time;
    const double clock = time + duration + frame->repeat_pict * 0.5 * duration;
    const bool landing = m_dropBefore >= 0;
    if (landing && time < m_dropBefore - duration / 2)
        return; // before a seek's target

    // The shown size at the source's aspect ratio, never above the source size.
    int w = frame->width;
    int h = frame->height;
    const QSize wanted(m_param->outputWidth, m_param->outputHeight);
    if (wanted.width() > 0 && wanted.height() > 0 && (wanted.width() < w || wanted.height() < h)) {
        const QSize fitted = QSize(w, h).scaled(wanted, Qt::KeepAspectRatio);
        w = qMax(2, fitted.width());
        h = qMax(2, fitted.height());
    }
    m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height, AVPixelFormat(frame->format), w, h,
                                    AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The picture is sized from its own dimensions: nothing can overflow it.
    QImage image = m_scaler ? QImage(w, h, QImage::Format_RGB32) : QImage();
    if (image.isNull()) {
        Logger::s_add(QStringLiteral("sws_getCachedContext: cannot convert %1x%2 (format %3) to %4x%5")
                          .arg(frame->width)
                          .arg(frame->height)
                          .arg(frame->format)
                          .arg(w)
                          .arg(h));
        m_param->stopVideo = true;
        return;
    }
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);

    // When the picture was taken at the source (wall clock), once the sender told it.
    const qint64 epoch = m_param->sourceEpochUs;
    qint64 sourceUs = 0;
    if (epoch > 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE)
        sourceUs = epoch + av_rescale_q(frame->best_effort_timestamp,
                                        AVRational{m_param->videoTimeBaseNum, m_param->videoTimeBaseDen},
                                        AVRational{1, 1000000});

    if (landing) {
        m_nextDueUs = 0; // a seek's picture shows at once
    } else if (m_param->live && m_param->cachingMs >= 0) {
        if (m_param->arrivalOffsetSet) {
            const qint64 cachingUs = qint64(m_param->cachingMs) * 1000;
            const qint64 due = qint64(time * 1e6) + m_param->arrivalOffsetUs + cachingUs;
            // A due time beyond the caching is a broken time stamp: no wait then.
            if (due - VideoParam::steadyUs() <= cachingUs + 1000000 && !waitUntilUs(due))
                return;
        }
    } else {
        // The first picture is ready: the player starts the sound, and the picture shows
        // as the sound is heard.
        if (!m_started)
            m_param->pictureReady = true;
        // The wait the previous picture asked for, then this picture at once; its own
        // distance to the sound decides the wait before the next one.
        if (!waitUntilUs(m_nextDueUs) || !waitForSoundClock())
            return;
        m_nextDueUs = VideoParam::steadyUs() + qint64(pacingDelayMs(time) * 1000);
    }
    if (m_param->live && m_param->framesInFlight >= kMaxInFlight)
        return; // the player is behind: a newer picture will do
    m_param->videoClock = clock;
    m_started = true;
    if (landing) {
        m_dropBefore = -1;
        m_param->seekVideoRequest = false;
    }
    ++m_param->framesInFlight;
    emit sig_sendFrame(FrameParam(image, clock, sourceUs));
}

// Sleeps until the steady clock reaches dueUs; a pause holds the wait. False when the
// stream stopped or moved meanwhile (the picture is then dropped).
bool DecodeVideoThread::waitUntilUs(qint64 dueUs)
{
    const int serial = m_serial;
    for (;;) {
        if (m_param->stop || m_param->stopVideo || m_param->serial != serial)
            return false;
        const qint64 left = dueUs - VideoParam::steadyUs();
        if (left <= 0 && !m_param->paused)
            return true;
        msleep(m_param->paused ? 20 : qBound<qint64>(1, left / 1000, 10));
    }
}

// A stream with sound starts its pictures with the sound (its output takes a moment to
// start), but does not wait for a sound that does not come. False when the stream stopped
// or moved meanwhile.
bool DecodeVideoThread::waitForSoundClock()
{
    const int serial = m_serial;
    qint64 waitedMs = 0;
    for (;;) {
        if (m_param->stop || m_param->stopVideo || m_param->serial != serial)
            return false;
        bool valid = false;
        m_param->audioClockNow(&valid);
        if (valid || !m_param->audioEnabled || m_param->audioDrained || waitedMs >= kSoundStartWaitMs)
            return true;
        msleep(10);
        if (!m_param->paused)
            waitedMs += 10;
    }
}

double DecodeVideoThread::pacingDelayMs(double frameTime) const
{
    const double base = 1000.0 / m_param->frameRate;
    bool valid = false;
    const double audio = m_param->audioClockNow(&valid);
    // Without sound a live source runs a little faster than its rate, so that what comes
    // late is caught up (the queue paces it once empty); a file keeps its rate.
    if (!m_param->audioEnabled || m_param->audioDrained || !valid)
        return m_param->live ? qMax(0.0, base - kCatchUpMs) : base;
    const double diff = frameTime - audio;
    if (std::abs(diff) <= kSyncThreshold)
        return base;
    if (m_param->live)
        return diff < 0 ? 20 : base + 20;
    return diff < 0 ? 10 : 2 * base;
}
