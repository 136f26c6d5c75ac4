#include "CaptureEncoder.h"

#include "AvErrorText.h"
#include "SampleConverter.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

bool CaptureEncoder::createOutput(const QByteArray &name)
{
    avformat_alloc_output_context2(avInOut(m_output), nullptr, nullptr, name.constData());
    if (!m_output) {
        qDebug() << "Could not deduce output format from file extension: using MPEG.\n";
        avformat_alloc_output_context2(avInOut(m_output), nullptr, "mpeg", name.constData());
    }
    return m_output != nullptr;
}

bool CaptureEncoder::hasVideoCodec() const
{
    return m_output->oformat->video_codec != AV_CODEC_ID_NONE;
}

bool CaptureEncoder::hasAudioCodec() const
{
    return m_output->oformat->audio_codec != AV_CODEC_ID_NONE;
}

bool CaptureEncoder::writesFile() const
{
    return !(m_output->oformat->flags & AVFMT_NOFILE);
}

// ---- video

bool CaptureEncoder::addVideoStream(OutputStream *video, int width, int height)
{
    AVFormatContext *output = m_output.get();
    const AVCodec *codec = avcodec_find_encoder(output->oformat->video_codec);
    if (!codec) {
        qDebug() << "CaptureManager::addVideoStream"
                 << "Could not find video encoder";
        return false;
    }
    AVStream *stream = avformat_new_stream(output, nullptr);
    if (!stream) {
        qDebug() << "CaptureManager::addVideoStream"
                 << "avformat_new_stream video error";
        return false;
    }
    stream->id = int(output->nb_streams) - 1;
    m_videoEncoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *c = m_videoEncoder.get();
    if (!c) {
        qDebug() << "CaptureManager::addVideoStream"
                 << "avcodec_alloc_context3 video error";
        return false;
    }
    video->stream = stream;
    video->encoder = c;
    if (codec->type != AVMEDIA_TYPE_VIDEO)
        return false;
    c->codec_id = output->oformat->video_codec;
    c->bit_rate = 1500000;
    c->width = width;
    c->height = height;
    c->time_base = AVRational{1, 15};
    c->framerate = AVRational{15, 1};
    c->gop_size = 12;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    stream->time_base = AVRational{1, 15};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

AvFramePtr CaptureEncoder::allocPicture(int pixelFormat, int width, int height)
{
    AvFramePtr picture(av_frame_alloc());
    if (!picture)
        return nullptr;
    picture->format = pixelFormat;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 32) < 0) {
        qDebug() << "CaptureManager::allocPicture"
                 << "av_frame_get_buffer error";
        picture.reset();
    }
    return picture;
}

bool CaptureEncoder::openVideo(OutputStream *video)
{
    AVCodecContext *c = video->encoder;
    AvDictionaryPtr options;
    const int ret = avcodec_open2(c, c->codec, avInOut(options));
    if (ret < 0) {
        qDebug() << "CaptureManager::openVideo"
                 << "avcodec_open2 error" << avErrorText(ret);
        return false;
    }
    video->frame = allocPicture(c->pix_fmt, c->width, c->height);
    if (!video->frame) {
        qDebug() << "CaptureManager::openVideo"
                 << "allocPicture error";
        return false;
    }
    if (avcodec_parameters_from_context(video->stream->codecpar, c) < 0) {
        qDebug() << "CaptureManager::openVideo"
                 << "avcodec_parameters_from_context error";
        return false;
    }
    return true;
}

// ---- audio

bool CaptureEncoder::addAudioStream(OutputStream *mic, OutputStream *speaker)
{
    AVFormatContext *output = m_output.get();
    const AVCodec *codec = avcodec_find_encoder(output->oformat->audio_codec);
    if (!codec) {
        qDebug() << "CaptureManager::addAudioStream"
                 << "Could not find audio encoder";
        return false;
    }
    AVStream *stream = avformat_new_stream(output, nullptr);
    if (!stream) {
        qDebug() << "CaptureManager::addAudioStream"
                 << "avformat_new_stream audio error";
        return false;
    }
    stream->id = int(output->nb_streams) - 1;
    mic->stream = speaker->stream = stream;
    m_audioEncoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *c = m_audioEncoder.get();
    if (!c) {
        qDebug() << "CaptureManager::addAudioStream"
                 << "avcodec_alloc_context3 audio error";
        return false;
    }
    mic->encoder = speaker->encoder = c;
    if (codec->type != AVMEDIA_TYPE_AUDIO)
        return false;
    c->bit_rate = 128000;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = 44100;
    av_channel_layout_uninit(&c->ch_layout);
    c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    c->time_base = AVRational{1, 44100};
    stream->time_base = AVRational{1, 44100};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

AvFramePtr CaptureEncoder::allocAudioFrame(int sampleFormat, int sampleRate, int sampleCount)
{
    AvFramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = sampleFormat;
    frame->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    frame->sample_rate = sampleRate;
    frame->nb_samples = sampleCount;
    if (sampleCount && av_frame_get_buffer(frame.get(), 0) < 0) {
        qDebug() << "CaptureManager::allocAudioFrame"
                 << "av_frame_get_buffer error";
        frame.reset();
    }
    return frame;
}

// Opens the shared encoder once, then the path's frame, resampler and FIFO.
bool CaptureEncoder::openAudio(OutputStream *path, const WaveFormat &wave)
{
    if (!wave.isValid()) {
        qDebug() << "CaptureManager::openAudio"
                 << "getWaveFormat return nullptr";
        return false;
    }
    AVCodecContext *encoder = path->encoder;
    if (!avcodec_is_open(encoder)) {
        AvDictionaryPtr options;
        const int ret = avcodec_open2(encoder, encoder->codec, avInOut(options));
        if (ret < 0) {
            qDebug() << "CaptureManager::openAudio"
                     << "avcodec_open2 error" << avErrorText(ret);
            return false;
        }
    }
    const bool variable = encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    m_audioFrameSize = (encoder->frame_size > 0 && !variable) ? encoder->frame_size : 1024;
    path->frame = allocAudioFrame(encoder->sample_fmt, encoder->sample_rate, m_audioFrameSize);
    if (!path->frame) {
        qDebug() << "CaptureManager::openAudio"
                 << "allocAudioFrame error";
        return false;
    }
    if (avcodec_parameters_from_context(path->stream->codecpar, encoder) < 0) {
        qDebug() << "CaptureManager::openAudio"
                 << "avcodec_parameters_from_context error";
        return false;
    }
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, wave.channels);
    const int ret = swr_alloc_set_opts2(
        avInOut(path->resampler), &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate, &inLayout,
        AVSampleFormat(SampleConverter::inputFormat(wave)), wave.samplesPerSec, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (ret < 0 || !path->resampler) {
        qDebug() << "CaptureManager::openAudio"
                 << "swr_alloc error";
        return false;
    }
    if (swr_init(path->resampler.get()) < 0) {
        qDebug() << "CaptureManager::openAudio"
                 << "swr_init error";
        return false;
    }
    path->fifo.reset(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, m_audioFrameSize * 4));
    path->inputFormat = wave;
    return path->fifo != nullptr;
}

// ---- file

void CaptureEncoder::dumpFormat(const QByteArray &name) const
{
    av_dump_format(m_output.get(), 0, name.constData(), 1);
}

bool CaptureEncoder::openFile(const QByteArray &name)
{
    return avio_open(&m_output->pb, name.constData(), AVIO_FLAG_WRITE) >= 0;
}

bool CaptureEncoder::writeHeader()
{
    AvDictionaryPtr options;
    av_dict_set(avInOut(options), "video_track_timescale", "15", 0);
    return avformat_write_header(m_output.get(), avInOut(options)) >= 0;
}

bool CaptureEncoder::writeTrailer()
{
    return av_write_trailer(m_output.get()) >= 0;
}

bool CaptureEncoder::closeFile()
{
    return avio_closep(&m_output->pb) >= 0;
}

void CaptureEncoder::close()
{
    m_videoEncoder.reset();
    m_audioEncoder.reset();
    m_output.reset();
}
