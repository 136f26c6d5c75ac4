#include "CaptureEncoder.h"

#include "AvErrorText.h"
#include "CaptureLog.h"
#include "Logger.h"
#include "SampleConverter.h"
#include "TakeRecovery.h"

#include <QFile>
#include <QLockFile>
#include <QThread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstdio>
#include <cstring>

CaptureEncoder::CaptureEncoder() = default;

CaptureEncoder::~CaptureEncoder() = default;

bool CaptureEncoder::createOutput(const QByteArray &name)
{
    m_name = name;
    m_failed = false;
    m_writeError = 0;
    m_videoDone = false;
    m_audioDone = false;
    avformat_alloc_output_context2(avInOut(m_output), nullptr, nullptr, name.constData());
    if (!m_output) {
        CaptureLog::add(QStringLiteral("CaptureEncoder: no format for the file's extension: MPEG"));
        avformat_alloc_output_context2(avInOut(m_output), nullptr, "mpeg", name.constData());
    }
    if (m_output && std::strcmp(m_output->oformat->name, "mp4") == 0) {
        m_partialName = QFile::encodeName(TakeRecovery::partialPath(QFile::decodeName(name)));
        m_takeLock = TakeRecovery::lockTake(QFile::decodeName(name));
        avformat_alloc_output_context2(avInOut(m_ordinary), nullptr, "mp4", m_partialName.constData());
        m_copy.reset(av_packet_alloc());
        if (!m_ordinary || !m_copy)
            return false;
    }
    return m_output != nullptr;
}

// A stream of the file, and its twin in the partial file.
AVStream *CaptureEncoder::addStream(AVRational timeBase)
{
    AVStream *stream = avformat_new_stream(m_output.get(), nullptr);
    if (!stream)
        return nullptr;
    stream->id = int(m_output->nb_streams) - 1;
    stream->time_base = timeBase;
    if (m_ordinary) {
        AVStream *twin = avformat_new_stream(m_ordinary.get(), nullptr);
        if (!twin)
            return nullptr;
        twin->id = stream->id;
        twin->time_base = timeBase;
    }
    return stream;
}

bool CaptureEncoder::copyParameters(const AVCodecContext *encoder, const AVStream *stream)
{
    if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return false;
    return !m_ordinary || avcodec_parameters_from_context(m_ordinary->streams[stream->index]->codecpar, encoder) >= 0;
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
        CaptureLog::add(QStringLiteral("CaptureManager::addVideoStream Could not find video encoder"));
        return false;
    }
    AVStream *stream = addStream(AVRational{1, 15});
    if (!stream) {
        CaptureLog::add(QStringLiteral("CaptureManager::addVideoStream avformat_new_stream video error"));
        return false;
    }
    m_videoEncoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *c = m_videoEncoder.get();
    if (!c) {
        CaptureLog::add(QStringLiteral("CaptureManager::addVideoStream avcodec_alloc_context3 video error"));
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
        CaptureLog::add(QStringLiteral("CaptureManager::allocPicture av_frame_get_buffer error"));
        picture.reset();
    }
    return picture;
}

bool CaptureEncoder::openVideo(OutputStream *video)
{
    AVCodecContext *c = video->encoder;
    AvDictionaryPtr options;
    // The quick preset keeps a full-HD take in time on two busy processors (the default lost
    // half its frames there); slices in parallel and a short look-ahead hold few pictures back
    // (0.4 s), which a killed take would lose. Its threads take half the processors at most:
    // the X server, whose answers the grabs wait for, keeps the others.
    if (std::strcmp(c->codec->name, "libx264") == 0) {
        av_dict_set(avInOut(options), "preset", "veryfast", 0);
        const QByteArray params = "sliced-threads=1:rc-lookahead=5:sync-lookahead=0:bframes=0:threads=" +
                                  QByteArray::number(qMax(2, QThread::idealThreadCount() / 2));
        av_dict_set(avInOut(options), "x264-params", params.constData(), 0);
    }
    const int ret = avcodec_open2(c, c->codec, avInOut(options));
    if (ret < 0) {
        CaptureLog::add(QStringLiteral("CaptureManager::openVideo avcodec_open2 error: ") + avErrorText(ret));
        return false;
    }
    video->frame = allocPicture(c->pix_fmt, c->width, c->height);
    if (!video->frame) {
        CaptureLog::add(QStringLiteral("CaptureManager::openVideo allocPicture error"));
        return false;
    }
    if (!copyParameters(c, video->stream)) {
        CaptureLog::add(QStringLiteral("CaptureManager::openVideo avcodec_parameters_from_context error"));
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
        CaptureLog::add(QStringLiteral("CaptureManager::addAudioStream Could not find audio encoder"));
        return false;
    }
    AVStream *stream = addStream(AVRational{1, 44100});
    if (!stream) {
        CaptureLog::add(QStringLiteral("CaptureManager::addAudioStream avformat_new_stream audio error"));
        return false;
    }
    mic->stream = speaker->stream = stream;
    m_audioEncoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *c = m_audioEncoder.get();
    if (!c) {
        CaptureLog::add(QStringLiteral("CaptureManager::addAudioStream avcodec_alloc_context3 audio error"));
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
        CaptureLog::add(QStringLiteral("CaptureManager::allocAudioFrame av_frame_get_buffer error"));
        frame.reset();
    }
    return frame;
}

// Opens the shared encoder once, then the path's frame, resampler and FIFO.
bool CaptureEncoder::openAudio(OutputStream *path, const WaveFormat &wave)
{
    if (!wave.isValid()) {
        CaptureLog::add(QStringLiteral("CaptureManager::openAudio getWaveFormat return nullptr"));
        return false;
    }
    AVCodecContext *encoder = path->encoder;
    if (!avcodec_is_open(encoder)) {
        AvDictionaryPtr options;
        const int ret = avcodec_open2(encoder, encoder->codec, avInOut(options));
        if (ret < 0) {
            CaptureLog::add(QStringLiteral("CaptureManager::openAudio avcodec_open2 error: ") + avErrorText(ret));
            return false;
        }
    }
    const bool variable = encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    m_audioFrameSize = (encoder->frame_size > 0 && !variable) ? encoder->frame_size : 1024;
    path->frame = allocAudioFrame(encoder->sample_fmt, encoder->sample_rate, m_audioFrameSize);
    if (!path->frame) {
        CaptureLog::add(QStringLiteral("CaptureManager::openAudio allocAudioFrame error"));
        return false;
    }
    if (!copyParameters(encoder, path->stream)) {
        CaptureLog::add(QStringLiteral("CaptureManager::openAudio avcodec_parameters_from_context error"));
        return false;
    }
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, wave.channels);
    const int ret = swr_alloc_set_opts2(
        avInOut(path->resampler), &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate, &inLayout,
        AVSampleFormat(SampleConverter::inputFormat(wave)), wave.samplesPerSec, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (ret < 0 || !path->resampler) {
        CaptureLog::add(QStringLiteral("CaptureManager::openAudio swr_alloc error"));
        return false;
    }
    if (swr_init(path->resampler.get()) < 0) {
        CaptureLog::add(QStringLiteral("CaptureManager::openAudio swr_init error"));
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
    if (avio_open(&m_output->pb, name.constData(), AVIO_FLAG_WRITE) < 0)
        return false;
    return !m_ordinary || avio_open(&m_ordinary->pb, m_partialName.constData(), AVIO_FLAG_WRITE) >= 0;
}

bool CaptureEncoder::writeHeader()
{
    AvDictionaryPtr options;
    av_dict_set(avInOut(options), "video_track_timescale", "15", 0);
    if (m_ordinary) {
        AvDictionaryPtr ordinary;
        av_dict_copy(avInOut(ordinary), options.get(), 0);
        if (avformat_write_header(m_ordinary.get(), avInOut(ordinary)) < 0)
            return false;
        // Fragments of at most a quarter of a second, each flushed as it is written.
        av_dict_set(avInOut(options), "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        av_dict_set(avInOut(options), "frag_duration", "250000", 0);
        m_output->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        m_output->flush_packets = 1;
    }
    if (avformat_write_header(m_output.get(), avInOut(options)) < 0)
        return false;
    if (m_output->pb)
        avio_flush(m_output->pb);
    return true;
}

bool CaptureEncoder::writePacket(AVPacket *packet, const AVCodecContext *encoder, int streamIndex)
{
    if (m_ordinary) {
        if (av_packet_ref(m_copy.get(), packet) < 0)
            return false;
        av_packet_rescale_ts(m_copy.get(), encoder->time_base, m_ordinary->streams[streamIndex]->time_base);
        m_copy->stream_index = streamIndex;
        const int ret = av_interleaved_write_frame(m_ordinary.get(), m_copy.get());
        av_packet_unref(m_copy.get());
        if (ret < 0) {
            av_packet_unref(packet);
            m_writeError = ret;
            return false;
        }
    }
    // The fragmented file has no edit list: the sound starts at 0 with the encoder's priming
    // samples (23 ms of AAC) instead of before it, and every time stays as the encoder gave it
    // (shifting all streams by the priming would move the pictures off their frames).
    if (m_ordinary && encoder->codec_type == AVMEDIA_TYPE_AUDIO && encoder->initial_padding > 0) {
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += encoder->initial_padding;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += encoder->initial_padding;
    }
    av_packet_rescale_ts(packet, encoder->time_base, m_output->streams[streamIndex]->time_base);
    packet->stream_index = streamIndex;
    const int ret = av_interleaved_write_frame(m_output.get(), packet);
    if (ret < 0)
        m_writeError = ret;
    return ret >= 0;
}

bool CaptureEncoder::encode(OutputStream *path, AVFrame *frame)
{
    AVCodecContext *encoder = path->encoder;
    const bool video = encoder == m_videoEncoder.get();
    const char *who = video ? "video" : "audio";
    int ret = avcodec_send_frame(encoder, frame);
    const bool flushing = frame == nullptr;
    AvPacketPtr packet(av_packet_alloc());
    bool sent = ret >= 0 || (flushing && ret == AVERROR_EOF);
    auto markDone = [this, video] { (video ? m_videoDone : m_audioDone) = true; };
    for (;;) {
        if (!sent && ret != AVERROR(EAGAIN)) {
            if (video && ret == AVERROR_EXTERNAL)
                m_failed = true;
            // A flush is made once: whatever it ends with, the encoder is done.
            if (flushing)
                markDone();
            CaptureLog::add(QStringLiteral("CaptureEncoder: %1 frame not encoded: %2").arg(who, avErrorText(ret)));
            return false;
        }
        // Every packet the encoder has ready is written.
        int got = 0;
        while ((got = avcodec_receive_packet(encoder, packet.get())) >= 0) {
            if (!writePacket(packet.get(), encoder, path->stream->index)) {
                // The file can no longer be written: the recording ends, reported.
                Logger::s_add(QStringLiteral("CaptureManager writeFrame error: ") + avErrorText(m_writeError));
                m_failed = true;
                return false;
            }
        }
        if (got != AVERROR(EAGAIN) && got != AVERROR_EOF)
            CaptureLog::add(QStringLiteral("CaptureEncoder: %1 packet not received: %2").arg(who, avErrorText(got)));
        if (got == AVERROR_EOF || (flushing && got != AVERROR(EAGAIN)))
            markDone();
        if (sent)
            break;
        // The encoder had no room: its packets are out now, send again.
        ret = avcodec_send_frame(encoder, frame);
        sent = ret >= 0 || (flushing && ret == AVERROR_EOF);
        if (!sent && ret == AVERROR(EAGAIN))
            ret = AVERROR_BUG; // no progress: give up on this frame
    }
    return true;
}

bool CaptureEncoder::noRoom() const
{
    return m_writeError == AVERROR(ENOSPC) || m_writeError == AVERROR(EDQUOT) || m_writeError == AVERROR(EFBIG);
}

bool CaptureEncoder::finishFile()
{
    bool complete = av_write_trailer(m_output.get()) >= 0;
    if (writesFile())
        complete = avio_closep(&m_output->pb) >= 0 && complete;
    if (m_ordinary) {
        bool ordinary = av_write_trailer(m_ordinary.get()) >= 0;
        ordinary = avio_closep(&m_ordinary->pb) >= 0 && ordinary;
        // The ordinary file takes the take's place in one step; failing that the fragmented
        // file stays.
        if (ordinary && std::rename(m_partialName.constData(), m_name.constData()) == 0)
            complete = true;
        else
            QFile::remove(QFile::decodeName(m_partialName));
        m_ordinary.reset();
        m_takeLock.reset();
    }
    return complete;
}

void CaptureEncoder::abandonFile()
{
    if (m_output && writesFile() && m_output->pb) {
        // What the fragmented file still holds back goes out where there is room for it.
        av_write_trailer(m_output.get());
        avio_closep(&m_output->pb);
    }
    if (m_ordinary) {
        if (m_ordinary->pb)
            avio_closep(&m_ordinary->pb);
        m_ordinary.reset();
        QFile partial(QFile::decodeName(m_partialName));
        if (!partial.resize(0))
            Logger::s_add(QStringLiteral("CaptureEncoder: the partial file of an ended take was not emptied: ") +
                          partial.errorString());
    }
    m_takeLock.reset();
}

void CaptureEncoder::close()
{
    m_videoEncoder.reset();
    m_audioEncoder.reset();
    m_output.reset();
    if (m_ordinary) {
        // A take that ended before its file was finished: no partial file stays behind.
        m_ordinary.reset();
        QFile::remove(QFile::decodeName(m_partialName));
    }
    m_takeLock.reset();
    m_partialName.clear();
    m_copy.reset();
}
