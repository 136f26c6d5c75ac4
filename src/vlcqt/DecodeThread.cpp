#include "DecodeThread.h"

#include "VideoParam.h"

#include <QCoreApplication>
#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace {

std::atomic<int> g_running{0};

QString avText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace

// Counted from construction until the thread object is gone: a thread object is deleted
// only after its run() ended.
DecodeThread::DecodeThread(std::shared_ptr<VideoParam> param)
    : m_param(std::move(param))
{
    ++g_running;
}

DecodeThread::~DecodeThread()
{
    wait();
    --g_running;
}

int DecodeThread::running()
{
    return g_running.load();
}

void DecodeThread::run()
{
    if (!m_param) {
        qDebug() << "DecodeThread::run"
                 << "Video Param is empty...";
        return;
    }
    qDebug() << "DecodeThread::run" << m_param->url;
    QString error;
    if (!open(&error)) {
        if (!m_param->stop)
            emit sig_error(error);
        return;
    }
    readLoop();
    // The decoder uses only the codec context; the input (and its RTSP session) ends here.
    avformat_close_input(&m_param->formatContext);
    m_param->stopVideo = true;
    m_param->videoPackets.wakeAll();
    qDebug() << "DecodeThread::run"
             << "exit..........";
}

bool DecodeThread::open(QString *error)
{
    avformat_network_init();
    AVFormatContext *fmt = avformat_alloc_context();
    fmt->interrupt_callback.callback = &VideoParam::interrupted;
    fmt->interrupt_callback.opaque = m_param.get();
    fmt->flags |= AVFMT_FLAG_NOBUFFER;
    fmt->max_analyze_duration = AV_TIME_BASE / 2; // live: start at the first key frame
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "rtsp_transport", "tcp", 0);
    av_dict_set_int(&opts, "timeout", kSocketTimeoutUs, 0);
    const QByteArray url = m_param->url.toUtf8();
    int rc = avformat_open_input(&fmt, url.constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        qWarning() << "avformat_open_input:" << avText(rc);
        *error = QStringLiteral("avformat_open_input: ") + avText(rc);
        return false;
    }
    m_param->formatContext = fmt;
    rc = avformat_find_stream_info(fmt, nullptr);
    if (rc < 0) {
        *error = QStringLiteral("avformat_find_stream_info: ") + avText(rc);
        return false;
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            m_param->videoIndex = int(i);
    if (m_param->videoIndex < 0) {
        *error = QStringLiteral("no video stream");
        return false;
    }
    m_param->timeBaseNum = fmt->streams[m_param->videoIndex]->time_base.num;
    m_param->timeBaseDen = fmt->streams[m_param->videoIndex]->time_base.den;
    const AVCodecParameters *par = fmt->streams[m_param->videoIndex]->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->format < 0) {
        *error = QStringLiteral("video stream without size or pixel format");
        return false;
    }
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext *ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx) {
        *error = QStringLiteral("no decoder for the video stream");
        return false;
    }
    m_param->videoContext = ctx;
    avcodec_parameters_to_context(ctx, par);
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    ctx->thread_count = 2;
    ctx->thread_type = FF_THREAD_SLICE; // frame threads would delay every picture
    rc = avcodec_open2(ctx, codec, nullptr);
    if (rc < 0) {
        *error = QStringLiteral("avcodec_open2: ") + avText(rc);
        return false;
    }
    return true;
}

void DecodeThread::readLoop()
{
    AVPacket *packet = av_packet_alloc();
    int eofInRow = 0;
    QString error;
    while (!m_param->stop) {
        const int rc = av_read_frame(m_param->formatContext, packet);
        if (rc == AVERROR(EAGAIN)) {
            msleep(20);
            continue;
        }
        if (rc == AVERROR_EOF && m_param->live) {
            if (++eofInRow > kMaxEofInRow) {
                error = QStringLiteral("end of stream");
                break;
            }
            msleep(kEofWaitMs);
            continue;
        }
        if (rc == AVERROR_EOF) {
            m_param->endOfFile = true;
            break;
        }
        if (rc < 0) {
            if (!m_param->stop)
                error = QStringLiteral("av_read_frame error: ") + avText(rc);
            break;
        }
        eofInRow = 0;
        if (m_param->sourceEpochUs == 0 && m_param->formatContext->start_time_realtime != AV_NOPTS_VALUE)
            m_param->sourceEpochUs = m_param->formatContext->start_time_realtime;
        if (packet->stream_index == m_param->videoIndex) {
            m_param->videoPackets.push(av_packet_clone(packet));
            if (!m_readySent && m_param->videoPackets.size() > 0) {
                m_readySent = true;
                emit sig_ready(true, false);
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (!error.isEmpty() && !m_param->stop)
        emit sig_error(error);
}
