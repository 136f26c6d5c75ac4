#include "ScreenPictures.h"

#include "AvErrorText.h"
#include "CaptureLog.h"
#include "Logger.h"
#include "ScreenGrabInput.h"
#include "X11ScreenGrab.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

ScreenPictures::ScreenPictures() = default;

ScreenPictures::~ScreenPictures() = default;

int ScreenPictures::interruptCallback(void *opaque)
{
    const auto *self = static_cast<ScreenPictures *>(opaque);
    return self->m_stop && *self->m_stop ? 1 : 0;
}

bool ScreenPictures::open(const QRect &region, const std::atomic<bool> *stop)
{
    close();
    m_stop = stop;
    if (ScreenGrabInput::formatName() != QLatin1String("x11grab"))
        return openFfmpeg(region);
    // ":display+x,y": the display and the region's origin on it.
    const QString url = ScreenGrabInput::url(region.topLeft());
    const int plus = url.lastIndexOf(QLatin1Char('+'));
    const QStringList origin = url.mid(plus + 1).split(QLatin1Char(','));
    const QRect onScreen(origin.value(0).toInt(), origin.value(1).toInt(), region.width(), region.height());
    auto grab = std::make_unique<X11ScreenGrab>();
    QString error;
    if (plus < 0 || origin.size() != 2 || !grab->open(url.left(plus), onScreen, &error)) {
        // A screen the grab does not take (pixels of another depth): FFmpeg's grab reads it, the
        // moment of each read then being its answer.
        CaptureLog::add(QStringLiteral("CaptureVideo: the screen through FFmpeg's grab: ") + error);
        return openFfmpeg(region);
    }
    CaptureLog::add(
        QStringLiteral("CaptureVideo: the screen %1x%2 bgr0 through %3")
            .arg(region.width())
            .arg(region.height())
            .arg(grab->sharesMemory() ? QStringLiteral("shared memory") : QStringLiteral("the connection")));
    m_grab = std::move(grab);
    return true;
}

bool ScreenPictures::openFfmpeg(const QRect &region)
{
    AvDictionaryPtr options;
    av_dict_set(avInOut(options), "video_size",
                QStringLiteral("%1x%2").arg(region.width()).arg(region.height()).toLatin1().constData(), 0);
    // The input's own schedule is left out (the capture thread keeps one): it reads at once.
    av_dict_set(avInOut(options), "framerate", "1000", 0);
    // One picture is enough to read the stream information, and pictures read for it would
    // reach the queue late, all at once.
    av_dict_set(avInOut(options), "probesize", "32", 0);
    av_dict_set(avInOut(options), "fpsprobesize", "0", 0);

    avdevice_register_all();
    m_input.reset(avformat_alloc_context());
    m_input->interrupt_callback.callback = &ScreenPictures::interruptCallback;
    m_input->interrupt_callback.opaque = this;
    const AVInputFormat *format = av_find_input_format(ScreenGrabInput::formatName().toLatin1().constData());
    const QByteArray url = ScreenGrabInput::url(region.topLeft()).toLocal8Bit();
    // A failed open frees the context and leaves null behind.
    int ret = avformat_open_input(avInOut(m_input), url.constData(), format, avInOut(options));
    options.reset();
    if (ret < 0) {
        Logger::s_add(QStringLiteral("avformat_open_input video fail.") + avErrorText(ret));
        return false;
    }
    ret = avformat_find_stream_info(m_input.get(), nullptr);
    if (ret < 0) {
        Logger::s_add(QStringLiteral("avformat_find_stream_info video fail.") + avErrorText(ret));
        close();
        return false;
    }
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        if (m_input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            m_streamIndex = int(i);
    }
    if (m_streamIndex >= 0) {
        AVStream *stream = m_input->streams[m_streamIndex];
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (codec)
            m_decoder.reset(avcodec_alloc_context3(codec));
        if (m_decoder && (avcodec_parameters_to_context(m_decoder.get(), stream->codecpar) < 0 ||
                          avcodec_open2(m_decoder.get(), codec, nullptr) < 0))
            m_decoder.reset();
    }
    if (!m_decoder) {
        Logger::s_add(QStringLiteral("avcodec_open2 video fail."));
        close();
        return false;
    }
    CaptureLog::add(QStringLiteral("CaptureVideo: the screen %1x%2 %3")
                        .arg(m_decoder->width)
                        .arg(m_decoder->height)
                        .arg(QString::fromLatin1(av_get_pix_fmt_name(m_decoder->pix_fmt))));
    m_decoded.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    return true;
}

ScreenPictures::Result ScreenPictures::read(Picture *picture)
{
    if (!m_grab)
        return readFfmpeg(picture);
    X11ScreenGrab::Picture grabbed;
    if (!m_grab->grab(&grabbed)) {
        if (!(m_stop && *m_stop))
            Logger::s_add(QStringLiteral("av_read_frame video fail.") + QStringLiteral("the screen could not be read"));
        return Failed;
    }
    *picture = Picture();
    picture->planes[0] = grabbed.data;
    picture->lines[0] = grabbed.stride;
    picture->width = grabbed.width;
    picture->height = grabbed.height;
    picture->pixelFormat = AV_PIX_FMT_BGR0;
    picture->readBeforeBackNs = grabbed.backNs - grabbed.readToNs;
    return Read;
}

ScreenPictures::Result ScreenPictures::readFfmpeg(Picture *picture)
{
    if (!m_input)
        return Failed;
    av_frame_unref(m_decoded.get());
    const int ret = av_read_frame(m_input.get(), m_packet.get());
    if (ret == AVERROR(EAGAIN))
        return NoneYet;
    if (ret < 0) {
        if (!(m_stop && *m_stop))
            Logger::s_add(QStringLiteral("av_read_frame video fail.") + avErrorText(ret));
        return Failed;
    }
    const bool ours = m_packet->stream_index == m_streamIndex;
    if (ours && avcodec_send_packet(m_decoder.get(), m_packet.get()) < 0)
        CaptureLog::add(QStringLiteral("CaptureVideo: avcodec_send_packet failed"));
    av_packet_unref(m_packet.get());
    if (!ours || avcodec_receive_frame(m_decoder.get(), m_decoded.get()) < 0)
        return NoneYet;
    *picture = Picture();
    for (int i = 0; i < 4; ++i) {
        picture->planes[i] = m_decoded->data[i];
        picture->lines[i] = m_decoded->linesize[i];
    }
    picture->width = m_decoded->width;
    picture->height = m_decoded->height;
    picture->pixelFormat = m_decoded->format;
    return Read;
}

void ScreenPictures::close()
{
    m_grab.reset();
    m_decoded.reset();
    m_packet.reset();
    m_decoder.reset();
    m_input.reset();
    m_streamIndex = -1;
}
