#include "VideoWriter.h"

#include "CaptureEncoder.h"
#include "CaptureVideo.h"
#include "TakeClock.h"

#include <QDateTime>
#include <QThread>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace {
// A picture grabbed this late after its frame's time is no longer waited for.
const int kLatePictureMs = 150;
} // namespace

VideoWriter::VideoWriter(CaptureEncoder *encoder, CaptureVideo *source, std::function<const TakeClock &()> timeline,
                         const std::atomic<bool> *stopRequested)
    : m_encoder(encoder)
    , m_source(source)
    , m_timeline(std::move(timeline))
    , m_stopRequested(stopRequested)
{}

void VideoWriter::reset()
{
    m_out = OutputStream();
    m_active = false;
    m_lostFrames = 0;
    m_lostRun = 0;
    m_longestLostRun = 0;
    m_superseded = 0;
}

void VideoWriter::close()
{
    m_out = OutputStream();
    m_active = false;
}

bool VideoWriter::picturesGoOn() const
{
    return m_active && m_source->isRunning();
}

qint64 VideoWriter::reachedSamples() const
{
    return m_active && m_out.hasFrame ? m_out.nextPts * TakeClock::kSamplesPerFrame : 0;
}

AVFrame *VideoWriter::copyPicture(const CapturedFrame &captured)
{
    AVFrame *frame = m_out.frame.get();
    const int width = frame->width, height = frame->height;
    const AVPixelFormat format = AVPixelFormat(m_source->pixelFormat());
    if (format != AVPixelFormat(frame->format) || captured.size < av_image_get_buffer_size(format, width, height, 1) ||
        av_frame_make_writable(frame) < 0)
        return nullptr;
    const uint8_t *planes[4] = {nullptr};
    int lines[4] = {0};
    av_image_fill_arrays(const_cast<uint8_t **>(planes), lines, captured.data, format, width, height, 1);
    av_image_copy(frame->data, frame->linesize, planes, lines, format, width, height);
    m_out.hasFrame = true;
    return frame;
}

void VideoWriter::writeFrame()
{
    if (m_out.sourceDrained) {
        m_encoder->encode(&m_out, nullptr);
        return;
    }
    qint64 end = 0;
    qint64 start = 0;
    for (;;) {
        const TakeClock &clock = m_timeline();
        end = clock.frameEnd(m_out.nextPts);
        start = clock.startTime();
        if (*m_stopRequested || !m_source->isRunning())
            break;
        // Beyond a pause not yet ended, nothing is taken.
        if (end != TakeClock::kNotYet &&
            (m_source->newestTime() >= end || QDateTime::currentMSecsSinceEpoch() >= end + kLatePictureMs))
            break;
        QThread::msleep(10);
    }
    // The first frame shows the picture the clock started with.
    if (!m_out.hasFrame)
        end = qMax(end, start + 1);
    int superseded = 0;
    const CapturedFrame captured = m_source->takeFrame(end, &superseded);
    m_superseded += superseded;
    AVFrame *frame = captured.isEmpty() ? nullptr : copyPicture(captured);
    m_source->releaseFrame(captured.bufferIndex);
    if (!frame) {
        if (!m_out.hasFrame) {
            // No picture yet to show.
            QThread::msleep(10);
            return;
        }
        frame = m_out.frame.get();
        // After the stop the picture stays until the sound ends: nothing is lost there.
        if (!*m_stopRequested || m_source->frameCount() > 0) {
            ++m_lostFrames;
            m_longestLostRun = qMax(m_longestLostRun.load(), ++m_lostRun);
        }
    } else {
        m_lostRun = 0;
    }
    frame->pts = m_out.nextPts++;
    m_encoder->encode(&m_out, frame);
}
