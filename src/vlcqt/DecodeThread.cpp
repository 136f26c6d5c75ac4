#include "DecodeThread.h"

#include "FfmpegLog.h"
#include "FileTrust.h"
#include "LocalServiceCheck.h"
#include "Logger.h"
#include "VideoParam.h"

#include <QDebug>
#include <QUrl>

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The address as the debug output shows it: without a user, password or query.
QString shownUrl(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

// A file's reader holds back at these whatever the other queue holds (a stalled
// consumer must not pull the whole file into memory).
constexpr size_t kHoldVideoMax = 1000;
constexpr size_t kHoldAudioMax = 2000;
// Live pacing: the arrival offset is the least of the last two windows of this length.
constexpr qint64 kArrivalWindowUs = 5000000;
// A jump of the offset beyond this is a new time line: start over.
constexpr qint64 kArrivalJumpUs = 10000000;

} // namespace

DecodeThread::DecodeThread(std::shared_ptr<VideoParam> param, QObject *parent)
    : MediaThread(parent)
    , m_param(std::move(param))
{}

void DecodeThread::run()
{
    if (!m_param) {
        qDebug() << "DecodeThread::run"
                 << "Video Param is empty...";
        return;
    }
    qDebug() << "DecodeThread::run" << shownUrl(m_param->url);
    if (open()) {
        m_param->opened = true;
        readLoop();
    }
    // The decoders use only their codec contexts; the input (and its RTSP session) ends here.
    m_param->videoStream = m_param->audioStream = nullptr;
    avformat_close_input(&m_param->formatContext);
    if (m_param->live && !m_param->stop) {
        m_param->stopAll();
        qDebug() << "DecodeThread::run"
                 << "reconnect..........";
        emit sig_reconnect();
    }
    qDebug() << "DecodeThread::run"
             << "exit..........";
}

void DecodeThread::fail(const QString &logLine)
{
    if (m_param->stop)
        return;
    if (m_param->logFailures)
        Logger::s_add(logLine);
    else
        qDebug().noquote() << logLine;
    m_param->setErrorDetail(logLine);
    emit sig_error(tr("Hard loading..."));
}

bool DecodeThread::sleepUnlessStopped(int ms)
{
    for (int slept = 0; slept < ms && !m_param->stop; slept += 10)
        msleep(qMin(10, ms - slept));
    return !m_param->stop;
}

bool DecodeThread::open()
{
    // FFmpeg's messages go to the daily log, never to the error output.
    FfmpegLog::install();
    static std::once_flag networkReady;
    std::call_once(networkReady, [] { avformat_network_init(); });
    AVFormatContext *fmt = avformat_alloc_context();
    fmt->interrupt_callback.callback = &VideoParam::interrupted;
    fmt->interrupt_callback.opaque = m_param.get();
    fmt->flags |= AVFMT_FLAG_NONBLOCK;
    // A live source starts at what comes next: the packets read to find its streams are
    // dropped. A file keeps them (they are its first second).
    if (m_param->live) {
        fmt->flags |= AVFMT_FLAG_NOBUFFER;
        fmt->max_analyze_duration = AV_TIME_BASE / 2; // start at the first key frame
    }
    AVDictionary *opts = nullptr;
    const QString scheme = QUrl(m_param->url).scheme().toLower();
    if (scheme.startsWith(QLatin1String("rtsp"))) {
        av_dict_set(&opts, "rtsp_transport", "tcp", 0);
        av_dict_set_int(&opts, "timeout", kSocketTimeoutUs, 0);
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // A server that stalls is waited for; a connection that breaks is opened again.
        av_dict_set_int(&opts, "timeout", kHttpTimeoutUs, 0);
        av_dict_set_int(&opts, "reconnect", 1, 0);
        av_dict_set_int(&opts, "reconnect_delay_max", kHttpReconnectMaxS, 0);
    }
    // A file on disk is handed to FFmpeg only when it is a regular file.
    QString why;
    if ((scheme.isEmpty() || scheme == QLatin1String("file")) &&
        !FileTrust::isRegularFile(QUrl(m_param->url).isLocalFile() ? QUrl(m_param->url).toLocalFile() : m_param->url,
                                  FileTrust::FollowLinks, &why)) {
        av_dict_free(&opts);
        avformat_free_context(fmt);
        fail(QStringLiteral("not a regular file: ") + why);
        return false;
    }
    // A stream on this machine is opened only when this user's program serves it.
    const LocalServiceCheck::Finding server = LocalServiceCheck::ofUrl(QUrl(m_param->url));
    if (!LocalServiceCheck::allow(server)) {
        av_dict_free(&opts);
        avformat_free_context(fmt);
        fail(QStringLiteral("not opened: ") + server.why());
        return false;
    }
    const QByteArray url = m_param->url.toUtf8();
    int rc = avformat_open_input(&fmt, url.constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        fail(QStringLiteral("avformat_open_input: ") + avErrorText(rc));
        return false;
    }
    m_param->formatContext = fmt;
    rc = avformat_find_stream_info(fmt, nullptr);
    if (rc < 0) {
        fail(QStringLiteral("avformat_find_stream_info: ") + avErrorText(rc));
        return false;
    }
    // The last video stream (a cover picture is none) and the last sound stream.
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream *st = fmt->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            m_param->videoIndex = int(i);
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            m_param->audioIndex = int(i);
    }
    if (m_param->videoIndex < 0) {
        fail(QStringLiteral("no video stream"));
        return false;
    }
    AVStream *video = fmt->streams[m_param->videoIndex];
    const AVCodecParameters *par = video->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->format < 0) {
        fail(QStringLiteral("视频流宽度高度格式错误..."));
        return false;
    }
    if (!openDecoder(m_param->videoIndex, &m_param->videoContext)) {
        fail(QStringLiteral("no decoder for the video stream"));
        return false;
    }
    m_param->videoStream = video;
    m_param->videoTimeBaseNum = video->time_base.num;
    m_param->videoTimeBaseDen = qMax(1, video->time_base.den);
    const bool knownStart = fmt->start_time != AV_NOPTS_VALUE;
    if (knownStart)
        m_param->videoStartPts = av_rescale_q(fmt->start_time, AV_TIME_BASE_Q, video->time_base);
    AVRational rate = m_param->videoContext->framerate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = av_guess_frame_rate(fmt, video, nullptr);
    m_param->frameRate = rate.num > 0 && rate.den > 0 ? qBound(1, qRound(av_q2d(rate)), 120) : 25;
    if (!m_param->live && fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        m_param->duration = double(fmt->duration) / AV_TIME_BASE;

    if (m_param->audioIndex >= 0 && m_param->playAudio && openDecoder(m_param->audioIndex, &m_param->audioContext) &&
        m_param->audioContext->sample_rate > 0) {
        AVStream *audio = fmt->streams[m_param->audioIndex];
        m_param->audioStream = audio;
        m_param->audioTimeBaseNum = audio->time_base.num;
        m_param->audioTimeBaseDen = qMax(1, audio->time_base.den);
        if (knownStart)
            m_param->audioStartPts = av_rescale_q(fmt->start_time, AV_TIME_BASE_Q, audio->time_base);
        m_param->sampleRate = m_param->audioContext->sample_rate;
        // Queued from the start; the player turns it off when the output cannot play it.
        m_param->audioEnabled = true;
    } else {
        avcodec_free_context(&m_param->audioContext);
        m_param->audioIndex = -1;
    }
    return true;
}

bool DecodeThread::openDecoder(int index, AVCodecContext **context)
{
    const AVStream *st = m_param->formatContext->streams[index];
    const char *kind = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        Logger::s_add(QStringLiteral("avcodec_find_decoder: no %1 decoder for codec %2")
                          .arg(QLatin1String(kind))
                          .arg(int(st->codecpar->codec_id)));
        return false;
    }
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    *context = ctx;
    if (!ctx)
        return false;
    int rc = avcodec_parameters_to_context(ctx, st->codecpar);
    if (rc >= 0) {
        ctx->pkt_timebase = st->time_base;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && m_param->live) {
            ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
            ctx->thread_count = 2;
            ctx->thread_type = FF_THREAD_SLICE; // frame threads would delay every picture
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            ctx->thread_count = 0; // as many as the machine has
        }
        rc = avcodec_open2(ctx, codec, nullptr);
    }
    if (rc < 0) {
        Logger::s_add(QStringLiteral("avcodec_open2 (%1): ").arg(QLatin1String(kind)) + avErrorText(rc));
        avcodec_free_context(context);
        return false;
    }
    return true;
}

bool DecodeThread::holdBack() const
{
    const size_t v = m_param->videoPackets.size();
    const size_t a = m_param->audioPackets.size();
    if (v > kHoldVideoMax || a > kHoldAudioMax)
        return true;
    if (m_param->audioIndex < 0 || !m_param->audioEnabled)
        return v > size_t(kHoldVideo);
    return (v > size_t(kHoldVideo) || a > size_t(kHoldAudio)) && v > size_t(kHoldFloor) && a > size_t(kHoldFloor);
}

void DecodeThread::readLoop()
{
    AVPacket *packet = av_packet_alloc();
    int eofInRow = 0;
    while (!m_param->stop) {
        if (m_param->seekRequest || m_param->serial != m_param->demuxSerial) {
            if (m_param->live)
                catchUp();
            else
                seek();
            eofInRow = 0;
            continue;
        }
        // Paused, a file's reader still brings a seek's picture; a live one reads on, so
        // that nothing of the pause waits at the source for the resume.
        if ((m_param->paused && !m_param->seekVideoRequest && !m_param->live) || m_param->endOfFile || m_readFailed) {
            msleep(10);
            continue;
        }
        if (!m_param->live && holdBack()) {
            msleep(10);
            continue;
        }
        const int rc = av_read_frame(m_param->formatContext, packet);
        if (rc == AVERROR(EAGAIN)) {
            msleep(20);
            continue;
        }
        if (rc == AVERROR_EOF && m_param->live) {
            if (eofInRow == 0)
                emit sig_audio(0); // nothing comes: the sound stops with the picture
            if (++eofInRow > kMaxEofInRow) {
                fail(QStringLiteral("end of stream"));
                break;
            }
            msleep(kEofWaitMs);
            continue;
        }
        if (rc == AVERROR_EOF) {
            m_param->endOfFile = true;
            m_param->wakeAll();
            // So that a replay reads from the beginning.
            av_seek_frame(m_param->formatContext, m_param->videoIndex, m_param->videoStartPts, AVSEEK_FLAG_BACKWARD);
            continue;
        }
        if (rc < 0) {
            if (m_param->stop)
                break;
            const QString line = QStringLiteral("av_read_frame error: ") + avErrorText(rc);
            if (m_param->live) {
                if (m_param->logFailures)
                    Logger::s_add(line);
                m_param->setErrorDetail(line);
                break;
            }
            // A file cut off halfway is an error, not an end. Nothing of it plays on (the
            // player says so), and the input stays open: a seek or replay reads again.
            m_readFailed = true;
            m_param->clearQueues();
            fail(line);
            continue;
        }
        if (eofInRow > 0)
            emit sig_audio(1);
        eofInRow = 0;
        if (m_param->sourceEpochUs == 0 && m_param->formatContext->start_time_realtime != AV_NOPTS_VALUE &&
            m_param->formatContext->start_time_realtime > 0)
            m_param->sourceEpochUs = m_param->formatContext->start_time_realtime;
        if (packet->stream_index == m_param->videoIndex) {
            if (m_param->live && m_param->cachingMs >= 0 && packet->pts != AV_NOPTS_VALUE)
                noteArrival(packet->pts);
            m_param->videoPackets.push(av_packet_clone(packet));
            if (!m_readySent && m_param->videoPackets.size() > 2) {
                m_readySent = true;
                emit sig_ready(true, m_param->audioIndex >= 0);
            }
        } else if (packet->stream_index == m_param->audioIndex && m_param->audioEnabled) {
            m_param->audioPackets.push(av_packet_clone(packet));
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

// Carries out the player's seek: the queues are emptied, the input moves to the key
// frame at or before the target, and the decoders then empty their codecs (they wait
// for demuxSerial) and skip what lies before the target.
void DecodeThread::seek()
{
    m_param->seekRequest = false;
    const int serial = m_param->serial;
    m_param->clearQueues();
    if (!sleepUnlessStopped(kSeekSettleMs))
        return;
    m_param->clearQueues();
    const double target = qMax(0.0, m_param->seekTarget.load());
    const double timeBase = double(m_param->videoTimeBaseNum) / m_param->videoTimeBaseDen;
    const qint64 ts = m_param->videoStartPts + qint64(target / timeBase);
    const int rc = av_seek_frame(m_param->formatContext, m_param->videoIndex, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0)
        Logger::s_add(QStringLiteral("av_seek_frame: ") + avErrorText(rc));
    else
        m_param->resetClocks();
    m_param->endOfFile = false;
    m_readFailed = false;
    m_param->demuxSerial = serial;
    m_param->wakeAll();
}

// A live source resumes at what is newest: the video from its newest key packet on (the
// decoder shows the newest picture first), without the sound that came meanwhile.
void DecodeThread::catchUp()
{
    m_param->seekRequest = false;
    const int serial = m_param->serial;
    m_param->videoPackets.keepFromLastKey();
    m_param->audioPackets.clear();
    m_param->resetClocks();
    m_param->demuxSerial = serial;
    m_param->wakeAll();
}

void DecodeThread::noteArrival(qint64 pts)
{
    const qint64 now = VideoParam::steadyUs();
    const qint64 offset = now - qint64(m_param->videoSeconds(pts) * 1e6);
    if (!m_param->arrivalOffsetSet || qAbs(offset - m_param->arrivalOffsetUs) > kArrivalJumpUs) {
        m_windowStartUs = now;
        m_windowMin = m_previousMin = offset;
    } else if (now - m_windowStartUs > kArrivalWindowUs) {
        m_previousMin = m_windowMin;
        m_windowMin = offset;
        m_windowStartUs = now;
    } else {
        m_windowMin = qMin(m_windowMin, offset);
    }
    m_param->arrivalOffsetUs = qMin(m_previousMin, m_windowMin);
    m_param->arrivalOffsetSet = true;
}
