#include "DecodeAudioThread.h"

#include "AudioDevice.h"
#include "Logger.h"
#include "VideoParam.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

DecodeAudioThread::DecodeAudioThread(std::shared_ptr<VideoParam> param, std::shared_ptr<AudioDevice> device,
                                     QObject *parent)
    : MediaThread(parent)
    , m_param(std::move(param))
    , m_device(std::move(device))
{}

DecodeAudioThread::~DecodeAudioThread()
{
    wait();
    swr_free(&m_resampler);
}

void DecodeAudioThread::run()
{
    if (!m_param || !m_param->audioContext || !m_device)
        return;
    AVCodecContext *ctx = m_param->audioContext;
    AVFrame *frame = av_frame_alloc();
    const qint64 maxBuffered = qint64(m_device->bytesPerSecond()) * kMaxBufferedMs / 1000;
    bool ended = false;
    while (!m_param->stop) {
        if (!restartIfSeeked()) {
            ended = false;
            msleep(10);
            continue;
        }
        if (!m_param->audioEnabled) {
            m_param->audioPackets.clear();
            msleep(20);
            continue;
        }
        if (ended || m_device->bufferedBytes() > maxBuffered) {
            msleep(10);
            continue;
        }
        AVPacket *packet = m_param->audioPackets.pop(20);
        if (!packet && (!m_param->endOfFile || m_param->audioPackets.size() > 0))
            continue;
        // A null packet after the file's end lets the codec give up what it holds.
        const int rc = avcodec_send_packet(ctx, packet);
        const bool draining = !packet;
        av_packet_free(&packet);
        if (rc < 0 && !draining)
            continue; // a damaged packet: its sound is missing, the rest plays
        const int serial = m_serial;
        while (!m_param->stop && m_param->serial == serial && avcodec_receive_frame(ctx, frame) == 0) {
            deliver(frame);
            av_frame_unref(frame);
        }
        if (draining && m_param->serial == serial) {
            m_device->markEnd(serial);
            ended = true;
        }
    }
    av_frame_free(&frame);
}

bool DecodeAudioThread::restartIfSeeked()
{
    bool moved = false;
    if (!m_param->caughtUp(&m_serial, &moved))
        return false;
    if (moved) {
        avcodec_flush_buffers(m_param->audioContext);
        swr_free(&m_resampler); // its delayed samples belong to the old position
        m_dropBefore = m_param->seekTarget;
    }
    return true;
}

void DecodeAudioThread::deliver(AVFrame *frame)
{
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0)
        return;
    const double duration = double(frame->nb_samples) / frame->sample_rate;
    double pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_param->audioSeconds(frame->best_effort_timestamp)
                                                                : m_nextPts;
    m_nextPts = pts + duration;
    if (m_dropBefore >= 0 && pts + duration <= m_dropBefore)
        return; // before a seek's target
    if (m_resampler &&
        (frame->sample_rate != m_inRate || frame->format != m_inFormat || frame->ch_layout.nb_channels != m_inChannels))
        swr_free(&m_resampler);
    if (!m_resampler) {
        m_inRate = frame->sample_rate;
        m_inFormat = frame->format;
        m_inChannels = frame->ch_layout.nb_channels;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in;
        if (frame->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&in, &frame->ch_layout);
        else
            av_channel_layout_default(&in, 1);
        if (in.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, in.nb_channels);
        int rc = swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_S16, m_param->sampleRate, &in,
                                     AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (rc >= 0)
            rc = swr_init(m_resampler);
        if (rc < 0) {
            Logger::s_add(QStringLiteral("swr_init: ") + avErrorText(rc));
            swr_free(&m_resampler);
            m_param->audioEnabled = false;
            return;
        }
    }
    const int room = swr_get_out_samples(m_resampler, frame->nb_samples);
    if (room <= 0)
        return;
    const int frameBytes = VideoParam::kChannels * VideoParam::kBytesPerSample;
    QByteArray pcm(room * frameBytes, Qt::Uninitialized);
    uint8_t *out = reinterpret_cast<uint8_t *>(pcm.data());
    const int got =
        swr_convert(m_resampler, &out, room, const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    if (got <= 0)
        return;
    pcm.resize(got * frameBytes);
    if (m_dropBefore >= 0 && pts < m_dropBefore) {
        const int cut = qMin(int((m_dropBefore - pts) * m_param->sampleRate), got) * frameBytes;
        pcm.remove(0, cut);
        pts = m_dropBefore;
    }
    m_dropBefore = -1;
    m_device->append(pcm, pts, m_serial);
}
