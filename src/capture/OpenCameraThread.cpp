#include "OpenCameraThread.h"

#include "AvErrorText.h"
#include "AvPointers.h"
#include "Logger.h"
#include "ScreenGeometry.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {
// One capture at a time reads a camera: a quick restart waits until the stopped capture has
// closed the device (a second open of a V4L2 node fails while the first is open).
QMutex s_deviceLock;

// Pictures closer together than this are not converted (at most 50 a second).
constexpr qint64 kMinFrameIntervalMs = 20;

class DeviceLockHolder
{
public:
    ~DeviceLockHolder()
    {
        if (m_locked)
            s_deviceLock.unlock();
    }
    bool lock(const std::atomic<bool> &stop)
    {
        while (!s_deviceLock.tryLock(20)) {
            if (stop)
                return false;
        }
        m_locked = true;
        return true;
    }

private:
    bool m_locked = false;
};
} // namespace

OpenCameraThread::OpenCameraThread(QObject *parent)
    : QThread(parent)
{
    avdevice_register_all();
    avformat_network_init();
}

OpenCameraThread::~OpenCameraThread()
{
    m_stop = true;
    wait();
}

void OpenCameraThread::stop(bool stop)
{
    m_stop = stop;
}

CaptureDevice OpenCameraThread::chooseCamera(const QList<CaptureDevice> &devices)
{
    CaptureDevice chosen;
    for (const CaptureDevice &d : devices) {
        if (!d.description.contains(QLatin1String("screen"), Qt::CaseInsensitive) &&
            !d.description.contains(QLatin1String("virtual"), Qt::CaseInsensitive))
            chosen = d;
    }
    return chosen;
}

QString OpenCameraThread::cameraDescription()
{
    return chooseCamera(CaptureDeviceList::devices()).description;
}

QSize OpenCameraThread::outputSize(const QSize &camera, int screenHeight)
{
    if (camera.width() <= 0 || camera.height() <= 0 || screenHeight <= 0)
        return QSize();
    const float s = float(screenHeight) / float(camera.height());
    return QSize(int(float(camera.width()) * s), int(float(camera.height()) * s));
}

QImage OpenCameraThread::takeLatestFrame()
{
    QMutexLocker locker(&m_frameLock);
    QImage image = m_latest;
    m_latest = QImage();
    m_announced = false;
    return image;
}

void OpenCameraThread::deliver(const QImage &image)
{
    bool announce = false;
    {
        QMutexLocker locker(&m_frameLock);
        m_latest = image;
        announce = !m_announced;
        m_announced = true;
    }
    if (announce)
        emit sig_frameReady();
}

int OpenCameraThread::interruptCallback(void *opaque)
{
    return static_cast<OpenCameraThread *>(opaque)->m_stop ? 1 : 0;
}

void OpenCameraThread::run()
{
    const CaptureDevice camera = chooseCamera(CaptureDeviceList::devices());
    DeviceLockHolder deviceLock;
    if (!deviceLock.lock(m_stop))
        return;
    capture(camera);
}

void OpenCameraThread::capture(const CaptureDevice &camera)
{
    AvInputContextPtr input(avformat_alloc_context());
    input->probesize = 102400;
    input->max_analyze_duration = 5000000;
    input->interrupt_callback.callback = &OpenCameraThread::interruptCallback;
    input->interrupt_callback.opaque = this;
    // A camera that stalls must not hold the thread: reads come back at once without a picture.
    if (camera.inputFormat == QLatin1String("video4linux2"))
        input->flags |= AVFMT_FLAG_NONBLOCK;
    const AVInputFormat *format =
        camera.inputFormat.isEmpty() ? nullptr : av_find_input_format(camera.inputFormat.toLatin1().constData());
    AvDictionaryPtr options;
    for (const auto &option : camera.options)
        av_dict_set(avInOut(options), option.first.toUtf8().constData(), option.second.toUtf8().constData(), 0);

    int ret = AVERROR(ENODEV);
    if (format && !camera.device.isEmpty())
        ret = avformat_open_input(avInOut(input), camera.device.toLocal8Bit().constData(), format, avInOut(options));
    else
        input.reset();
    options.reset();
    if (ret < 0) {
        if (m_stop)
            return;
        Logger::s_add(QStringLiteral("Couldn't open input stream."));
        qDebug() << "OpenCameraThread" << camera.description << camera.device << avErrorText(ret);
        emit sig_returnStatus(false);
        return;
    }
    qDebug("Success open input stream.\n");
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        qDebug("Couldn't find stream information.\n");
    else
        qDebug("Success find stream information!\n");

    int streamIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            streamIndex = int(i);
            break;
        }
    }
    if (streamIndex < 0) {
        qDebug("Couldn't find a video stream.\n");
        if (!m_stop)
            emit sig_returnStatus(false);
        return;
    }
    qDebug("Success find a video stream!\n");

    // Without a decoder or a known size no picture can come: the open counts as failed.
    const AVCodecParameters *par = input->streams[streamIndex]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    qDebug(codec ? "Codec found Successfuly!\n" : "Codec not found.\n");
    AvCodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (decoder &&
        (avcodec_parameters_to_context(decoder.get(), par) < 0 || avcodec_open2(decoder.get(), codec, nullptr) < 0))
        decoder.reset();
    qDebug(decoder ? "Success open codec!\n" : "Could not open codec.\n");
    const QSize outSize = outputSize(QSize(par->width, par->height), ScreenGeometry::primaryScreenGeometry().height());
    if (!decoder || !outSize.isValid()) {
        if (decoder)
            qDebug() << "OpenCameraThread: unknown picture size" << par->width << par->height;
        if (!m_stop)
            emit sig_returnStatus(false);
        return;
    }
    qDebug() << "OpenCameraThread" << camera.description << QSize(par->width, par->height) << "->" << outSize
             << outSize.width() * outSize.height() * 4 << "bytes";

    AvFramePtr decoded(av_frame_alloc());
    AvPacketPtr packet(av_packet_alloc());
    SwsContextPtr scaler;
    emit sig_returnStatus(true);

    QElapsedTimer sinceDelivery;
    while (!m_stop) {
        ret = av_read_frame(input.get(), packet.get());
        if (ret == AVERROR(EAGAIN)) {
            msleep(5);
            continue;
        }
        if (ret < 0)
            break; // the camera went away: the last picture stays
        if (packet->stream_index == streamIndex) {
            if (avcodec_send_packet(decoder.get(), packet.get()) < 0)
                qDebug("decode error.");
            while (avcodec_receive_frame(decoder.get(), decoded.get()) >= 0) {
                if (sinceDelivery.isValid() && sinceDelivery.elapsed() < kMinFrameIntervalMs) {
                    av_frame_unref(decoded.get());
                    continue;
                }
                // Paced by the arrival of the pictures, not by the end of their conversion.
                sinceDelivery.start();
                // The converter follows the pictures as they come, so a change of size or
                // format mid-stream is scaled to the same output.
                scaler.reset(sws_getCachedContext(scaler.release(), decoded->width, decoded->height,
                                                  AVPixelFormat(decoded->format), outSize.width(), outSize.height(),
                                                  AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
                QImage image(outSize, QImage::Format_RGB32);
                if (scaler && !image.isNull()) {
                    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
                    const int dstLines[4] = {int(image.bytesPerLine()), 0, 0, 0};
                    if (sws_scale(scaler.get(), decoded->data, decoded->linesize, 0, decoded->height, dst, dstLines) >
                        0) {
                        deliver(image);
                    }
                }
                av_frame_unref(decoded.get());
            }
        }
        av_packet_unref(packet.get());
    }
}
