#include "MediaProbe.h"

#include <QDataStream>
#include <QFile>
#include <QtMath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {
AVCodecContext *openDecoder(const AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder, codec, nullptr) < 0)
        avcodec_free_context(&decoder);
    return decoder;
}
} // namespace

MediaProbe MediaProbe::read(const QString &path, bool decodeAudio, const QVector<QPoint> &points)
{
    MediaProbe p;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return p;
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        avformat_close_input(&ctx);
        return p;
    }
    p.opened = true;
    p.streams = int(ctx->nb_streams);
    int videoIndex = -1, audioIndex = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream *s = ctx->streams[i];
        const AVCodecParameters *par = s->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            videoIndex = int(i);
            p.hasVideo = true;
            p.videoCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
            p.width = par->width;
            p.height = par->height;
            p.timeBaseNum = s->time_base.num;
            p.timeBaseDen = s->time_base.den;
            p.frameRate = av_q2d(s->avg_frame_rate);
            const char *pf = av_get_pix_fmt_name(AVPixelFormat(par->format));
            p.pixelFormat = QString::fromLatin1(pf ? pf : "");
            if (s->duration > 0)
                p.videoSeconds = double(s->duration) * av_q2d(s->time_base);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) {
            audioIndex = int(i);
            p.hasAudio = true;
            p.audioCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
            p.sampleRate = par->sample_rate;
            p.channels = par->ch_layout.nb_channels;
            const char *sf = av_get_sample_fmt_name(AVSampleFormat(par->format));
            p.sampleFormat = QString::fromLatin1(sf ? sf : "");
            if (s->duration > 0) {
                p.audioSeconds = double(s->duration) * av_q2d(s->time_base);
                p.audioSamples = av_rescale_q(s->duration, s->time_base, AVRational{1, par->sample_rate});
            }
        }
    }
    AVCodecContext *decoder = decodeAudio && audioIndex >= 0 ? openDecoder(ctx->streams[audioIndex]) : nullptr;
    AVCodecContext *pictures = !points.isEmpty() && videoIndex >= 0 ? openDecoder(ctx->streams[videoIndex]) : nullptr;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int sinceKey = -1;
    auto takePictures = [&] {
        while (avcodec_receive_frame(pictures, frame) >= 0) {
            p.frameTimes << double(frame->best_effort_timestamp) * av_q2d(ctx->streams[videoIndex]->time_base);
            QVector<int> values;
            for (const QPoint &at : points) {
                const bool inside = at.x() >= 0 && at.y() >= 0 && at.x() < frame->width && at.y() < frame->height;
                values << (inside ? int(frame->data[0][at.y() * frame->linesize[0] + at.x()]) : -1);
            }
            p.luma << values;
            av_frame_unref(frame);
        }
    };
    auto takeFrames = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            if (p.mono.isEmpty())
                p.audioStart = double(frame->best_effort_timestamp) * av_q2d(ctx->streams[audioIndex]->time_base);
            const int ch = frame->ch_layout.nb_channels;
            for (int i = 0; i < frame->nb_samples; ++i) {
                float sum = 0;
                for (int c = 0; c < ch; ++c)
                    sum += frame->format == AV_SAMPLE_FMT_FLTP ? reinterpret_cast<float *>(frame->data[c])[i] : 0.f;
                p.mono.append(ch > 0 ? sum / float(ch) : 0.f);
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ctx, pkt) >= 0) {
        if (pkt->stream_index == videoIndex) {
            ++p.videoFrames;
            if (pictures) {
                if (avcodec_send_packet(pictures, pkt) < 0)
                    ++p.decodeErrors;
                else
                    takePictures();
            }
            if (pkt->flags & AV_PKT_FLAG_KEY) {
                if (sinceKey >= 0)
                    p.maxKeyDistance = qMax(p.maxKeyDistance, sinceKey + 1);
                sinceKey = 0;
            } else if (sinceKey >= 0) {
                ++sinceKey;
            }
        } else if (pkt->stream_index == audioIndex && decoder) {
            if (avcodec_send_packet(decoder, pkt) >= 0)
                takeFrames();
            else
                ++p.decodeErrors;
        }
        av_packet_unref(pkt);
    }
    if (sinceKey >= 0)
        p.maxKeyDistance = qMax(p.maxKeyDistance, sinceKey + 1);
    if (decoder) {
        avcodec_send_packet(decoder, nullptr);
        takeFrames();
    }
    if (pictures) {
        avcodec_send_packet(pictures, nullptr);
        takePictures();
        avcodec_free_context(&pictures);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&decoder);
    avformat_close_input(&ctx);
    return p;
}

double MediaProbe::toneAmplitude(double frequency, qint64 from, qint64 to) const
{
    if (to < 0 || to > mono.size())
        to = mono.size();
    const qint64 n = to - from;
    if (n <= 0 || sampleRate <= 0)
        return 0;
    const double w = 2 * M_PI * frequency / sampleRate;
    const double coeff = 2 * qCos(w);
    double s1 = 0, s2 = 0;
    for (qint64 i = from; i < to; ++i) {
        const double s0 = mono[int(i)] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * qSqrt(qMax(0.0, power)) / double(n);
}

bool writeToneWav(const QString &path, double frequency, double seconds, double amplitude)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const quint32 rate = 48000, frames = quint32(seconds * rate);
    const quint32 dataBytes = frames * 4;
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << rate << quint32(rate * 4) << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < frames; ++i) {
        const qint16 v = qint16(amplitude * 32767 * qSin(2 * M_PI * frequency * i / rate));
        out << v << v;
    }
    return true;
}
