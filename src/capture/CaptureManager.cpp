#include "CaptureManager.h"

#include "AvErrorText.h"
#include "CaptureAudio.h"
#include "CaptureErrorText.h"
#include "CaptureVideo.h"
#include "ScreenGeometry.h"
#include "Logger.h"
#include "SampleConverter.h"
#include "ThreadEndWait.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

CaptureManager::CaptureManager(QObject *parent) : QThread(parent)
{
    m_mic = new CaptureAudio();
    m_speaker = new CaptureAudio();
    m_video = new CaptureVideo();
    connect(m_mic, &CaptureAudio::sig_deviceInvalidated, this, &CaptureManager::sig_deviceInvalidated);
    connect(m_mic, &CaptureAudio::sig_error, this, &CaptureManager::sig_error);
    connect(m_speaker, &CaptureAudio::sig_error, this, &CaptureManager::sig_error);
    connect(m_video, &CaptureVideo::sig_error, this, &CaptureManager::sig_error);
    avdevice_register_all();
    // Quitting while recording finishes the file first.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { stop(); });
}

CaptureManager::~CaptureManager()
{
    stop();
    delete m_mic;
    delete m_speaker;
    delete m_video;
}

bool CaptureManager::start()
{
    // A start while the file of the last recording is being finished records nothing.
    if (m_stopping)
        return false;
    if (QThread::isRunning())
        return true;
    if (!m_prepared) {
        m_sourceFlags = 0;
        m_mic->setType(1);
        if (m_mic->open())
            m_sourceFlags |= MicrophoneSource;
        m_speaker->setType(2);
        if (m_speaker->open())
            m_sourceFlags |= SpeakerSource;
        const QRect screen = ScreenGeometry::primaryScreenGeometry();
        m_width = screen.width() & ~1;
        m_height = screen.height() & ~1;
        m_video->setSize(m_width, m_height);
        if (m_video->open())
            m_sourceFlags |= VideoSource;
        m_stopRequested = false;
        m_prepared = true;
        m_encoderFailed = false;
    }
    if (m_sourceFlags & MicrophoneSource)
        m_mic->start();
    if (m_sourceFlags & SpeakerSource)
        m_speaker->start();
    if (m_sourceFlags & VideoSource)
        m_video->start();
    QThread::start(QThread::HighestPriority);
    return true;
}

bool CaptureManager::stop()
{
    if (!m_prepared || m_stopping)
        return false;
    m_stopping = true;
    if (m_sourceFlags & VideoSource)
        m_video->stop();
    if (m_sourceFlags & MicrophoneSource)
        m_mic->stop();
    if (m_sourceFlags & SpeakerSource)
        m_speaker->stop();
    m_stopRequested = true;
    ThreadEndWait::wait(this);
    m_prepared = false;
    m_video->releaseBuffers();
    m_stopping = false;
    return true;
}

void CaptureManager::pause(bool paused)
{
    if (!m_running)
        return;
    m_mic->setPaused(paused);
    m_speaker->setPaused(paused);
    m_video->setPaused(paused);
}

bool CaptureManager::waitForSource(CaptureAudio *source)
{
    while (!source->isRunning() && !m_stopRequested)
        msleep(10);
    return source->isRunning();
}

void CaptureManager::run()
{
    m_running = true;
    // The name is taken once: the owner may set the next one while this file is finished.
    m_runFileName = m_fileName;
    m_audioClock = -1;
    m_audioOutPts = 0;
    const QByteArray name = QFile::encodeName(m_runFileName);

    avformat_alloc_output_context2(&m_output, nullptr, nullptr, name.constData());
    if (!m_output) {
        qDebug() << "Could not deduce output format from file extension: using MPEG.\n";
        avformat_alloc_output_context2(&m_output, nullptr, "mpeg", name.constData());
    }
    if (!m_output) {
        Logger::s_add(QStringLiteral("CaptureManager::run avformat_alloc_output_context2 error"));
        emit sig_error(tr("Error starting recording"));
        m_running = false;
        return;
    }

    const AVOutputFormat *format = m_output->oformat;
    bool ok = true;
    if (format->video_codec != AV_CODEC_ID_NONE) {
        ok = addVideoStream(m_output);
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run addVideoStream error."));
        m_hasVideo = ok;
    }
    const bool micOn = m_sourceFlags & MicrophoneSource;
    const bool speakerOn = m_sourceFlags & SpeakerSource;
    if (ok && format->audio_codec != AV_CODEC_ID_NONE && (micOn || speakerOn)) {
        if (micOn)
            waitForSource(m_mic);
        ok = addAudioStream(&m_micOutput, &m_speakerOutput, m_output);
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run addAudioStream error."));
        m_hasAudio = ok;
    }
    if (ok && m_hasVideo) {
        ok = openVideo();
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run openVideo error"));
    }
    if (ok && m_hasAudio) {
        if (micOn) {
            waitForSource(m_mic);
            ok = openAudio(m_micOutput.encoder, &m_micOutput, m_mic);
            if (!ok)
                Logger::s_add(QStringLiteral("CaptureManager::run openAudio mic error"));
        }
        if (ok && speakerOn) {
            waitForSource(m_speaker);
            ok = openAudio(m_speakerOutput.encoder, &m_speakerOutput, m_speaker);
            if (!ok)
                Logger::s_add(QStringLiteral("CaptureManager::run openAudio spk error"));
        }
        if (ok && micOn && speakerOn) {
            ok = initFilter("[in0][in1]amix=inputs=2[out]");
            if (!ok)
                Logger::s_add(QStringLiteral("init filter failed."));
        }
    }
    if (ok)
        av_dump_format(m_output, 0, name.constData(), 1);
    if (ok && !(format->flags & AVFMT_NOFILE)) {
        ok = avio_open(&m_output->pb, name.constData(), AVIO_FLAG_WRITE) >= 0;
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run avio_open error"));
    }
    if (ok) {
        AVDictionary *options = nullptr;
        av_dict_set(&options, "video_track_timescale", "15", 0);
        ok = avformat_write_header(m_output, &options) >= 0;
        av_dict_free(&options);
        if (!ok)
            Logger::s_add(QStringLiteral("CaptureManager::run avformat_write_header error"));
    }
    if (!ok) {
        emit sig_error(tr("Error starting recording"));
        closeStreams();
        m_running = false;
        return;
    }

    while (!m_video->isRunning() && !m_stopRequested)
        msleep(10);

    interleave();
    if (m_stopRequested && !m_encoderFailed)
        drain();

    // A file whose end could not be written is not playable: reported, not announced.
    if (av_write_trailer(m_output) < 0 && !m_encoderFailed) {
        Logger::s_add(QStringLiteral("CaptureManager::run av_write_trailer error"));
        m_encoderFailed = true;
    }
    if (!(format->flags & AVFMT_NOFILE) && avio_closep(&m_output->pb) < 0 && !m_encoderFailed) {
        Logger::s_add(QStringLiteral("CaptureManager::run avio_close error"));
        m_encoderFailed = true;
    }
    if (m_encoderFailed)
        emit sig_error(captureAbortText());
    else
        emit sig_captureFinished(m_runFileName);

    closeStreams();
    m_running = false;
}

bool CaptureManager::videoFirst() const
{
    if (!m_hasAudio)
        return true;
    if (!m_hasVideo)
        return false;
    const OutputStream &clockPath = (m_sourceFlags & SpeakerSource) ? m_speakerOutput : m_micOutput;
    return av_compare_ts(m_videoOutput.nextPts, AVRational{1, 15}, clockPath.nextPts, AVRational{1, 44100}) < 0;
}

void CaptureManager::interleave()
{
    while (m_hasVideo || m_hasAudio) {
        if (videoFirst())
            writeVideoFrame(false);
        else
            writeAudioFrame();
        if (m_stopRequested || m_encoderFailed)
            break;
    }
}

bool CaptureManager::audioPending() const
{
    if (!m_hasAudio)
        return false;
    return ((m_sourceFlags & MicrophoneSource) && !pathFinished(m_micOutput))
           || ((m_sourceFlags & SpeakerSource) && !pathFinished(m_speakerOutput));
}

void CaptureManager::drain()
{
    while (!m_encoderFailed) {
        m_videoOutput.sourceDrained = m_video->frameCount() == 0;
        m_micOutput.sourceDrained = !(m_sourceFlags & MicrophoneSource) || m_mic->packetCount() == 0;
        m_speakerOutput.sourceDrained = !(m_sourceFlags & SpeakerSource) || m_speaker->packetCount() == 0;
        const bool videoLeft = m_hasVideo && !m_videoOutput.encoderDone;
        const bool audioLeft = m_hasAudio && !m_micOutput.encoderDone && !m_speakerOutput.encoderDone;
        if (!videoLeft && !audioLeft)
            break;
        if (videoLeft && audioLeft && audioPending()) {
            // While sound is left the picture keeps pace with it, so both streams end together.
            if (videoFirst())
                writeVideoFrame(true);
            else
                writeAudioFrame();
        } else if (videoLeft && m_hasAudio) {
            // The sound has ended: the picture ends with it.
            if (videoFirst()) {
                writeVideoFrame(true);
            } else {
                m_video->clearFrames();
                m_videoOutput.sourceDrained = true;
                writeVideoFrame(false);
            }
        } else if (videoLeft) {
            writeVideoFrame(false);
        } else {
            writeAudioFrame();
        }
    }
}

bool CaptureManager::encodeAndWrite(OutputStream *path, AVFrame *frame, const char *who)
{
    AVCodecContext *encoder = path->encoder;
    int ret = avcodec_send_frame(encoder, frame);
    const bool flushing = frame == nullptr;
    AVPacket *packet = av_packet_alloc();
    bool sent = ret >= 0 || (flushing && ret == AVERROR_EOF);
    auto markDone = [this, path] {
        if (path == &m_videoOutput) {
            path->encoderDone = true;
        } else {
            m_micOutput.encoderDone = true;
            m_speakerOutput.encoderDone = true;
        }
    };
    for (;;) {
        if (!sent && ret != AVERROR(EAGAIN)) {
            if (path == &m_videoOutput && ret == AVERROR_EXTERNAL)
                m_encoderFailed = true;
            // A flush is made once: whatever it ends with, the encoder is done.
            if (flushing)
                markDone();
            qDebug() << who << "avcodec_send_frame error..." << avErrorText(ret) << ret << m_video->isRunning()
                     << m_video->frameCount();
            av_packet_free(&packet);
            return false;
        }
        // Every packet the encoder has ready is written.
        int got = 0;
        while ((got = avcodec_receive_packet(encoder, packet)) >= 0) {
            av_packet_rescale_ts(packet, encoder->time_base, path->stream->time_base);
            packet->stream_index = path->stream->index;
            const int w = av_interleaved_write_frame(m_output, packet);
            if (w < 0) {
                // The file can no longer be written: the recording ends, reported.
                qDebug() << who << "writeFrame error < 0..." << avErrorText(w);
                Logger::s_add(QStringLiteral("CaptureManager writeFrame error ") + avErrorText(w));
                m_encoderFailed = true;
                av_packet_free(&packet);
                return false;
            }
        }
        if (got != AVERROR(EAGAIN) && got != AVERROR_EOF)
            qDebug() << who << "avcodec_receive_packet error..." << avErrorText(got);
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
    av_packet_free(&packet);
    return true;
}

// The clean-up of a recording, also after a start failure.
void CaptureManager::closeStreams()
{
    avcodec_free_context(&m_videoOutput.encoder);
    av_frame_free(&m_videoOutput.frame);
    sws_freeContext(m_videoOutput.scaler);
    m_videoOutput = OutputStream();

    AVCodecContext *audioEncoder = m_micOutput.encoder ? m_micOutput.encoder : m_speakerOutput.encoder;
    avcodec_free_context(&audioEncoder);
    for (OutputStream *path : {&m_micOutput, &m_speakerOutput}) {
        av_frame_free(&path->frame);
        swr_free(&path->resampler);
        if (path->fifo)
            av_audio_fifo_free(path->fifo);
        *path = OutputStream();
    }
    if (m_output) {
        if (!(m_output->oformat->flags & AVFMT_NOFILE) && m_output->pb)
            avio_closep(&m_output->pb);
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    avfilter_graph_free(&m_filterGraph);
    m_mixOutput = nullptr;
    m_hasVideo = false;
    m_hasAudio = false;
    m_video->clearFrames();
    m_speaker->clearPackets();
    m_mic->clearPackets();
}

// ---- video side

bool CaptureManager::addVideoStream(AVFormatContext *output)
{
    const AVCodec *codec = avcodec_find_encoder(output->oformat->video_codec);
    if (!codec) {
        qDebug() << "CaptureManager::addVideoStream" << "Could not find video encoder";
        return false;
    }
    AVStream *stream = avformat_new_stream(output, nullptr);
    if (!stream) {
        qDebug() << "CaptureManager::addVideoStream" << "avformat_new_stream video error";
        return false;
    }
    stream->id = int(output->nb_streams) - 1;
    AVCodecContext *c = avcodec_alloc_context3(codec);
    if (!c) {
        qDebug() << "CaptureManager::addVideoStream" << "avcodec_alloc_context3 video error";
        return false;
    }
    m_videoOutput.stream = stream;
    m_videoOutput.encoder = c;
    if (codec->type != AVMEDIA_TYPE_VIDEO)
        return false;
    c->codec_id = output->oformat->video_codec;
    c->bit_rate = 1500000;
    c->width = m_width;
    c->height = m_height;
    c->time_base = AVRational{1, 15};
    c->framerate = AVRational{15, 1};
    c->gop_size = 12;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    stream->time_base = AVRational{1, 15};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

AVFrame *CaptureManager::allocPicture(int pixelFormat, int width, int height)
{
    AVFrame *picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    picture->format = pixelFormat;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture, 32) < 0) {
        qDebug() << "CaptureManager::allocPicture" << "av_frame_get_buffer error";
        av_frame_free(&picture);
    }
    return picture;
}

bool CaptureManager::openVideo()
{
    AVCodecContext *c = m_videoOutput.encoder;
    AVDictionary *options = nullptr;
    const int ret = avcodec_open2(c, c->codec, &options);
    av_dict_free(&options);
    if (ret < 0) {
        qDebug() << "CaptureManager::openVideo" << "avcodec_open2 error" << avErrorText(ret);
        return false;
    }
    m_videoOutput.frame = allocPicture(c->pix_fmt, c->width, c->height);
    if (!m_videoOutput.frame) {
        qDebug() << "CaptureManager::openVideo" << "allocPicture error";
        return false;
    }
    if (avcodec_parameters_from_context(m_videoOutput.stream->codecpar, c) < 0) {
        qDebug() << "CaptureManager::openVideo" << "avcodec_parameters_from_context error";
        return false;
    }
    return true;
}

AVFrame *CaptureManager::getVideoFrame()
{
    const qint64 clock = m_hasAudio ? m_audioClock : -1;
    CapturedFrame captured;
    for (;;) {
        captured = m_video->takeFrame(clock);
        if (!captured.isEmpty())
            break;
        // A stopped source with nothing queued has nothing more to give.
        if (m_stopRequested && m_video->frameCount() == 0)
            return nullptr;
        msleep(20);
        if (m_stopRequested && m_video->frameCount() == 0)
            return nullptr;
    }
    OutputStream &out = m_videoOutput;
    if (captured.bufferIndex < 0 && out.hasFrame) {
        // The repeat picture is the one the frame already holds.
        out.frame->pts = out.nextPts++;
        return out.frame;
    }
    AVFrame *frame = nullptr;
    int ret = av_frame_make_writable(out.frame);
    if (ret < 0) {
        qDebug() << "CaptureManager::getVideoFrame" << "av_frame_make_writable error..." << avErrorText(ret);
    } else {
        out.scaler = sws_getCachedContext(out.scaler, m_width, m_height, AVPixelFormat(m_video->pixelFormat()), m_width,
                                          m_height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!out.scaler || captured.size < m_width * m_height * 4) {
            qDebug() << "CaptureManager::getVideoFrame" << "sws_getCachedContext error...";
        } else {
            const uint8_t *src[4] = {captured.data, nullptr, nullptr, nullptr};
            const int srcLines[4] = {m_width * 4, 0, 0, 0};
            sws_scale(out.scaler, src, srcLines, 0, m_height, out.frame->data, out.frame->linesize);
            out.frame->pts = out.nextPts++;
            out.hasFrame = true;
            frame = out.frame;
        }
    }
    m_video->releaseFrame(captured.bufferIndex);
    return frame;
}

void CaptureManager::writeVideoFrame(bool drainToAudio)
{
    OutputStream &out = m_videoOutput;
    AVFrame *frame = getVideoFrame();
    if (!frame && drainToAudio && out.hasFrame) {
        // The last picture again, until the sound has ended.
        frame = out.frame;
        frame->pts = out.nextPts++;
    }
    if (!frame && !out.sourceDrained)
        return;
    encodeAndWrite(&out, frame, "CaptureManager::writeVideoFrame");
}

// ---- audio side


bool CaptureManager::addAudioStream(OutputStream *mic, OutputStream *speaker, AVFormatContext *output)
{
    const AVCodec *codec = avcodec_find_encoder(output->oformat->audio_codec);
    if (!codec) {
        qDebug() << "CaptureManager::addAudioStream" << "Could not find audio encoder";
        return false;
    }
    AVStream *stream = avformat_new_stream(output, nullptr);
    if (!stream) {
        qDebug() << "CaptureManager::addAudioStream" << "avformat_new_stream audio error";
        return false;
    }
    stream->id = int(output->nb_streams) - 1;
    mic->stream = speaker->stream = stream;
    AVCodecContext *c = avcodec_alloc_context3(codec);
    if (!c) {
        qDebug() << "CaptureManager::addAudioStream" << "avcodec_alloc_context3 audio error";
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

AVFrame *CaptureManager::allocAudioFrame(int sampleFormat, int sampleRate, int sampleCount)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = sampleFormat;
    frame->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    frame->sample_rate = sampleRate;
    frame->nb_samples = sampleCount;
    if (sampleCount && av_frame_get_buffer(frame, 0) < 0) {
        qDebug() << "CaptureManager::allocAudioFrame" << "av_frame_get_buffer error";
        av_frame_free(&frame);
    }
    return frame;
}

bool CaptureManager::openAudio(AVCodecContext *encoder, OutputStream *path, CaptureAudio *source)
{
    const WaveFormat wave = source->getWaveFormat();
    if (!wave.isValid()) {
        qDebug() << "CaptureManager::openAudio" << "getWaveFormat return nullptr";
        return false;
    }
    if (!avcodec_is_open(encoder)) {
        AVDictionary *options = nullptr;
        const int ret = avcodec_open2(encoder, encoder->codec, &options);
        av_dict_free(&options);
        if (ret < 0) {
            qDebug() << "CaptureManager::openAudio" << "avcodec_open2 error" << avErrorText(ret);
            return false;
        }
    }
    const bool variable = encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    m_audioFrameSize = (encoder->frame_size > 0 && !variable) ? encoder->frame_size : 1024;
    path->frame = allocAudioFrame(encoder->sample_fmt, encoder->sample_rate, m_audioFrameSize);
    if (!path->frame) {
        qDebug() << "CaptureManager::openAudio" << "allocAudioFrame error";
        return false;
    }
    if (avcodec_parameters_from_context(path->stream->codecpar, encoder) < 0) {
        qDebug() << "CaptureManager::openAudio" << "avcodec_parameters_from_context error";
        return false;
    }
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, wave.channels);
    const int ret = swr_alloc_set_opts2(&path->resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                                        &inLayout, AVSampleFormat(SampleConverter::inputFormat(wave)), wave.samplesPerSec, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (ret < 0 || !path->resampler) {
        qDebug() << "CaptureManager::openAudio" << "swr_alloc error";
        return false;
    }
    if (swr_init(path->resampler) < 0) {
        qDebug() << "CaptureManager::openAudio" << "swr_init error";
        return false;
    }
    path->fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, m_audioFrameSize * 4);
    path->inputFormat = wave;
    return path->fifo != nullptr;
}

bool CaptureManager::initFilter(const char *description)
{
    if (!m_mic->getWaveFormat().isValid() || !m_speaker->getWaveFormat().isValid()) {
        qDebug() << "CaptureManager::initFilter" << "getWaveFormat return nullptr";
        return false;
    }
    const AVFilter *source = avfilter_get_by_name("abuffer");
    const AVFilter *sink = avfilter_get_by_name("abuffersink");
    AVFilterInOut *outputs = avfilter_inout_alloc();
    AVFilterInOut *outputMic = avfilter_inout_alloc();
    AVFilterInOut *inputs = avfilter_inout_alloc();
    m_filterGraph = avfilter_graph_alloc();
    bool ok = source && sink && outputs && outputMic && inputs && m_filterGraph;
    const char *args = "time_base=1/44100:sample_rate=44100:sample_fmt=fltp:channel_layout=stereo";
    AVFilterContext *speakerIn = nullptr;
    AVFilterContext *micIn = nullptr;
    if (ok && avfilter_graph_create_filter(&speakerIn, source, "in0", args, nullptr, m_filterGraph) < 0) {
        qDebug() << "Filter: failed to call avfilter_graph_create_filter -- src spk\n";
        ok = false;
    }
    if (ok && avfilter_graph_create_filter(&micIn, source, "in1", args, nullptr, m_filterGraph) < 0) {
        qDebug() << "Filter: failed to call avfilter_graph_create_filter -- src mic\n";
        ok = false;
    }
    if (ok && avfilter_graph_create_filter(&m_mixOutput, sink, "out", nullptr, nullptr, m_filterGraph) < 0) {
        qDebug() << "Filter: failed to call avfilter_graph_create_filter -- sink\n";
        ok = false;
    }
    if (ok) {
        const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_NONE};
        const int rates[] = {44100, -1};
        if (av_opt_set_int_list(m_mixOutput, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0) {
            qDebug() << "Filter: failed to call av_opt_set_bin -- sample_fmts\n";
            ok = false;
        } else if (av_opt_set(m_mixOutput, "ch_layouts", "stereo", AV_OPT_SEARCH_CHILDREN) < 0) {
            qDebug() << "Filter: failed to call av_opt_set_bin -- channel_layouts\n";
            ok = false;
        } else if (av_opt_set_int_list(m_mixOutput, "sample_rates", rates, -1, AV_OPT_SEARCH_CHILDREN) < 0) {
            qDebug() << "Filter: failed to call av_opt_set_bin -- sample_rates\n";
            ok = false;
        }
    }
    if (ok) {
        outputs->name = av_strdup("in0");
        outputs->filter_ctx = speakerIn;
        outputs->pad_idx = 0;
        outputs->next = outputMic;
        outputMic->name = av_strdup("in1");
        outputMic->filter_ctx = micIn;
        outputMic->pad_idx = 0;
        outputMic->next = nullptr;
        outputMic = nullptr; // now part of the list
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_mixOutput;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        if (avfilter_graph_parse_ptr(m_filterGraph, description, &inputs, &outputs, nullptr) < 0) {
            qDebug() << "Filter: failed to call avfilter_graph_parse_ptr\n";
            ok = false;
        } else if (avfilter_graph_config(m_filterGraph, nullptr) < 0) {
            qDebug() << "Filter: failed to call avfilter_graph_config\n";
            ok = false;
        }
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&outputMic);
    if (!ok)
        return false;
    // The mix hands out frames of the encoder's size.
    av_buffersink_set_frame_size(m_mixOutput, unsigned(m_audioFrameSize));
    m_speakerOutput.mixInput = speakerIn;
    m_micOutput.mixInput = micIn;
    return true;
}

bool CaptureManager::pathFinished(const OutputStream &path) const
{
    return path.inputEnded && (!path.fifo || av_audio_fifo_size(path.fifo) == 0);
}

AVFrame *CaptureManager::getAudioFrame(OutputStream *path, CaptureAudio *source)
{
    qint64 stamp = -1;
    while (av_audio_fifo_size(path->fifo) < m_audioFrameSize && !path->inputEnded) {
        const AudioPacket packet = source->takePacket();
        if (packet.isEmpty()) {
            if (m_stopRequested) {
                // The source has ended: the resampler's tail joins the last frame.
                SampleConverter::appendConverted(path, nullptr, 0);
                path->inputEnded = true;
                break;
            }
            msleep(10);
            continue;
        }
        stamp = packet.msecsSinceEpoch;
        const int blockAlign = path->inputFormat.blockAlign;
        QByteArray bytes = path->leftover.isEmpty() ? packet.bytes : path->leftover + packet.bytes;
        const int frames = bytes.size() / blockAlign;
        path->leftover = bytes.mid(frames * blockAlign);
        if (frames > 0)
            SampleConverter::appendConverted(path, reinterpret_cast<const uint8_t *>(bytes.constData()), frames);
    }
    const int available = av_audio_fifo_size(path->fifo);
    if (available == 0 || (available < m_audioFrameSize && !path->inputEnded))
        return nullptr;
    AVFrame *frame = path->frame;
    path->frame = allocAudioFrame(frame->format, frame->sample_rate, m_audioFrameSize);
    // The last frame of a recording may be short.
    frame->nb_samples = qMin(available, m_audioFrameSize);
    av_audio_fifo_read(path->fifo, reinterpret_cast<void **>(frame->data), frame->nb_samples);
    frame->pts = path->nextPts;
    path->nextPts += frame->nb_samples;
    const bool clockSource = (m_sourceFlags & SpeakerSource) ? source == m_speaker : source == m_mic;
    if (clockSource && stamp != -1 && stamp >= m_audioClock)
        m_audioClock = stamp;
    return frame;
}

bool CaptureManager::encodeAudio(AVFrame *frame)
{
    frame->pts = m_audioOutPts;
    m_audioOutPts += frame->nb_samples;
    OutputStream *path = (m_sourceFlags & MicrophoneSource) ? &m_micOutput : &m_speakerOutput;
    return encodeAndWrite(path, frame, "CaptureManager::writeAudioFrame");
}

bool CaptureManager::writeAudioFrame()
{
    const bool micOn = m_sourceFlags & MicrophoneSource;
    const bool speakerOn = m_sourceFlags & SpeakerSource;
    const bool mixing = m_filterGraph != nullptr;
    OutputStream *encoderPath = micOn ? &m_micOutput : &m_speakerOutput;
    const bool finished = (!micOn || pathFinished(m_micOutput)) && (!speakerOn || pathFinished(m_speakerOutput));
    if (finished && (!mixing || (m_micOutput.mixEnded && m_speakerOutput.mixEnded))) {
        // Both paths are done: what the mix still holds, then the encoder's flush.
        AVFrame *mixed = av_frame_alloc();
        while (mixing && av_buffersink_get_frame(m_mixOutput, mixed) >= 0) {
            encodeAudio(mixed);
            av_frame_unref(mixed);
        }
        av_frame_free(&mixed);
        encodeAndWrite(encoderPath, nullptr, "CaptureManager::writeAudioFrame");
        return true;
    }
    AVFrame *micFrame = (micOn && !pathFinished(m_micOutput)) ? getAudioFrame(&m_micOutput, m_mic) : nullptr;
    AVFrame *speakerFrame = (speakerOn && !pathFinished(m_speakerOutput)) ? getAudioFrame(&m_speakerOutput, m_speaker) : nullptr;
    if (mixing) {
        int ret = 0;
        if (micFrame && (ret = av_buffersrc_add_frame(m_micOutput.mixInput, micFrame)) < 0)
            qDebug() << "CaptureManager::writeAudioFrame" << "av_buffersrc_add_frame frameMic < 0..." << avErrorText(ret);
        if (speakerFrame && (ret = av_buffersrc_add_frame(m_speakerOutput.mixInput, speakerFrame)) < 0)
            qDebug() << "CaptureManager::writeAudioFrame" << "av_buffersrc_add_frame frameSpk < 0..." << avErrorText(ret);
        // A path that has ended leaves the mix; the other goes on alone.
        for (OutputStream *path : {&m_micOutput, &m_speakerOutput}) {
            if (!path->mixEnded && pathFinished(*path)) {
                if ((ret = av_buffersrc_add_frame(path->mixInput, nullptr)) < 0)
                    qDebug() << "CaptureManager::writeAudioFrame" << "av_buffersrc_add_frame end < 0..." << avErrorText(ret);
                path->mixEnded = true;
            }
        }
        AVFrame *mixed = av_frame_alloc();
        while (av_buffersink_get_frame(m_mixOutput, mixed) >= 0) {
            const bool ok = encodeAudio(mixed);
            av_frame_unref(mixed);
            if (!ok && m_encoderFailed)
                break;
        }
        av_frame_free(&mixed);
    } else if (micFrame || speakerFrame) {
        encodeAudio(micFrame ? micFrame : speakerFrame);
    }
    av_frame_free(&micFrame);
    av_frame_free(&speakerFrame);
    return true;
}
