#include "GetVideoInfoThread.h"

#include "AvErrorText.h"
#include "AvPointers.h"
#include "FileTrust.h"
#include "Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

GetVideoInfoThread::GetVideoInfoThread(QObject *parent)
    : QThread(parent)
{
    UploadRecordInfo::registerMetaTypes();
}

GetVideoInfoThread::~GetVideoInfoThread()
{
    wait();
}

QString GetVideoInfoThread::thumbnailPath(const QString &videoPath)
{
    return videoPath.left(videoPath.size() - 3) + QStringLiteral("jpg");
}

void GetVideoInfoThread::run()
{
    if (m_info.videoPath.isEmpty()) {
        Logger::s_add(QStringLiteral("GetVideoInfoThread::run no video path"));
        return;
    }
    m_info.fileSize = QFileInfo(m_info.videoPath).size();
    // FFmpeg opens the path itself: nothing but a regular file is handed to it.
    QString why;
    if (!FileTrust::isRegularFile(m_info.videoPath, FileTrust::RefuseLinks, &why)) {
        Logger::s_add(QStringLiteral("GetVideoInfoThread: %1 skipped: %2").arg(m_info.videoPath, why));
        return;
    }

    AvInputContextPtr input;
    const QByteArray path = m_info.videoPath.toLocal8Bit();
    int ret = avformat_open_input(avInOut(input), path.constData(), nullptr, nullptr);
    if (ret < 0) {
        Logger::s_add(
            QStringLiteral("GetVideoInfoThread::run %1 not opened: %2").arg(m_info.videoPath, avErrorText(ret)));
        return;
    }
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        Logger::s_add(QStringLiteral("GetVideoInfoThread::run %1: no stream information").arg(m_info.videoPath));
        return;
    }
    AVStream *stream = nullptr;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            stream = input->streams[i];
    }
    if (!stream) {
        Logger::s_add(QStringLiteral("GetVideoInfoThread::run %1: no video stream").arg(m_info.videoPath));
        return;
    }
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AvCodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        Logger::s_add(QStringLiteral("GetVideoInfoThread::run %1: no video decoder").arg(m_info.videoPath));
        return;
    }
    const int width = decoder->width;
    const int height = decoder->height;
    // The take's picture, one line a take: the daily log alone, as the take's statistics.
    Logger::s_addToFileOnly(QStringLiteral("GetVideoInfoThread::run %1 %2 %3 %4")
                                .arg(width)
                                .arg(height)
                                .arg(int(decoder->pix_fmt))
                                .arg(av_q2d(stream->avg_frame_rate)));
    if (width <= 0 || height <= 0)
        return;

    AvFramePtr frame(av_frame_alloc());
    AvPacketPtr packet(av_packet_alloc());
    const int bufferSize = av_image_get_buffer_size(AV_PIX_FMT_BGRA, width, height, 1);
    std::vector<uint8_t> buffer(size_t(bufferSize) + 4);
    uint8_t *bgraData[4] = {nullptr};
    int bgraLinesize[4] = {0};
    av_image_fill_arrays(bgraData, bgraLinesize, buffer.data(), AV_PIX_FMT_BGRA, width, height, 1);
    // Made from the decoded frames: the stream's header may not name the pixel format.
    SwsContextPtr scaler;
    if (!frame || !packet || bufferSize <= 0) {
        Logger::s_add(QStringLiteral("GetVideoInfoThread::run allocation fail"));
        return;
    }

    // Start at the key frame at or before the middle of the video.
    const int64_t duration = stream->duration != AV_NOPTS_VALUE ? stream->duration : 0;
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    av_seek_frame(input.get(), stream->index, start + duration / 2, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder.get());

    const QString imagePath = thumbnailPath(m_info.videoPath);
    // Frames the scaler or the decoder refused: counted, told in one line at the end.
    int unscaled = 0;
    int unsent = 0;
    // Converts every frame the decoder has ready; true once a key frame was saved.
    auto takeFrames = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            const bool key = frame->key_frame != 0;
            if (frame->width != width || frame->height != height || frame->format < 0) {
                av_frame_unref(frame.get());
                continue;
            }
            scaler.reset(sws_getCachedContext(scaler.release(), width, height, AVPixelFormat(frame->format), width,
                                              height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
            const int lines =
                scaler ? sws_scale(scaler.get(), frame->data, frame->linesize, 0, height, bgraData, bgraLinesize) : -1;
            av_frame_unref(frame.get());
            if (lines < 0) {
                ++unscaled;
                continue;
            }
            if (!key)
                continue;
            const QImage image(buffer.data(), width, height, bgraLinesize[0], QImage::Format_ARGB32);
            if (image.save(imagePath))
                return true;
            // A picture cut short (no room) is not left behind.
            QFile::remove(imagePath);
        }
        return false;
    };

    bool saved = false;
    bool flushed = false;
    while (!saved && !flushed) {
        ret = av_read_frame(input.get(), packet.get());
        if (ret == AVERROR(EAGAIN)) {
            msleep(10);
            continue;
        }
        if (ret < 0) {
            // End of the file: the decoder still holds the frames it delayed.
            avcodec_send_packet(decoder.get(), nullptr);
            saved = takeFrames();
            flushed = true;
            break;
        }
        if (packet->stream_index == stream->index) {
            if (avcodec_send_packet(decoder.get(), packet.get()) < 0)
                ++unsent;
            else
                saved = takeFrames();
        }
        av_packet_unref(packet.get());
    }
    if (unscaled > 0 || unsent > 0)
        Logger::s_add(QStringLiteral("GetVideoInfoThread::run %1: %2 pictures not converted, %3 packets not decoded")
                          .arg(m_info.videoPath)
                          .arg(unscaled)
                          .arg(unsent));
    if (!saved) {
        // The recording is still handed over (and uploaded) without a thumbnail.
        Logger::s_add(QStringLiteral("GetVideoInfoThread::run %1: no key frame saved").arg(m_info.videoPath));
    }
    // A stream without its own length takes the container's.
    const double seconds = stream->duration != AV_NOPTS_VALUE  ? av_q2d(stream->time_base) * double(duration)
                           : input->duration != AV_NOPTS_VALUE ? double(input->duration) / AV_TIME_BASE
                                                               : 0.0;
    m_info.videoTime = QString::number(qint64(seconds));
    m_info.imagePath = saved ? imagePath : QString();
    emit sig_getVideoInfoOK(m_info);
}
