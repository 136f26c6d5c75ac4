#include "DecodeVideoThread.h"

#include "VideoParam.h"

#include <QDebug>
#include <QImage>
#include <QSize>

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {
std::atomic<int> g_running{0};
}

DecodeVideoThread::DecodeVideoThread(std::shared_ptr<VideoParam> param)
    : m_param(std::move(param))
{
    ++g_running;
}

DecodeVideoThread::~DecodeVideoThread()
{
    wait();
    sws_freeContext(m_scaler);
    --g_running;
}

int DecodeVideoThread::running()
{
    return g_running.load();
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
    bool endSent = false;
    while (!m_param->stopVideo && !m_param->stop) {
        AVPacket *packet = m_param->videoPackets.pop(20);
        if (!packet) {
            if (m_param->endOfFile && !endSent) {
                endSent = true;
                emit sig_endFile(0);
            }
            continue;
        }
        int rc = avcodec_send_packet(ctx, packet);
        av_packet_free(&packet);
        if (rc < 0) {
            qDebug() << "avcodec_send_packet() error: " << rc;
            continue;
        }
        while (!m_param->stopVideo && avcodec_receive_frame(ctx, frame) == 0) {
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
            if (!m_scaler) {
                qWarning() << "DecodeVideoThread: no scaler for" << frame->width << frame->height << frame->format;
                av_frame_unref(frame);
                m_param->stopVideo = true;
                break;
            }
            // The picture is sized from its own dimensions: nothing can overflow it.
            QImage image(w, h, QImage::Format_RGB32);
            uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
            int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
            sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
            // When the frame was taken at the source (wall clock), once the sender told it.
            const qint64 epoch = m_param->sourceEpochUs;
            qint64 sourceUs = 0;
            if (epoch > 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE && m_param->timeBaseDen > 0)
                sourceUs = epoch + av_rescale_q(frame->best_effort_timestamp,
                                                AVRational{m_param->timeBaseNum, m_param->timeBaseDen},
                                                AVRational{1, 1000000});
            av_frame_unref(frame);
            if (m_param->frames.put(image, sourceUs))
                emit sig_sendFrame();
        }
    }
    av_frame_free(&frame);
}
