#include "DeviceSimulator.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VideoApi.h"

#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <future>
#include <memory>

// Each live stream address of the device gives a decodable picture.
class TestDeviceRtsp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyAddressGivesAFrame();

private:
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
};

namespace {

// Opens the address over TCP and decodes one video frame; "" or the reason it failed.
QString readOneFrame(const QString &url, int *width, int *height)
{
    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "rtsp_transport", "tcp", 0);
    av_dict_set(&opts, "timeout", "10000000", 0); // microseconds
    AVFormatContext *fmt = nullptr;
    int rc = avformat_open_input(&fmt, url.toUtf8().constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0)
        return QStringLiteral("open failed: %1").arg(rc);
    QString failure = QStringLiteral("no frame");
    AVCodecContext *dec = nullptr;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec *codec = video >= 0 ? avcodec_find_decoder(fmt->streams[video]->codecpar->codec_id) : nullptr;
    if (codec) {
        dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, fmt->streams[video]->codecpar);
        if (avcodec_open2(dec, codec, nullptr) == 0) {
            for (int packets = 0; packets < 300 && !failure.isEmpty(); ++packets) {
                if (av_read_frame(fmt, pkt) < 0)
                    break;
                if (pkt->stream_index == video && avcodec_send_packet(dec, pkt) == 0 &&
                    avcodec_receive_frame(dec, frame) == 0) {
                    *width = frame->width;
                    *height = frame->height;
                    failure.clear();
                }
                av_packet_unref(pkt);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return failure;
}

} // namespace

void TestDeviceRtsp::initTestCase()
{
    m_dir.reset(new TestAppDir);
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(QString(), true), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
    avformat_network_init();
}

void TestDeviceRtsp::everyAddressGivesAFrame()
{
    VideoApi api;
    const QStringList urls{api.getPlayLiveRtsp(), api.getPlayStream0(), api.getPlayStream1(), api.getPlayStream2(),
                           api.getPlayStream3(),  api.getPlayStream4(), api.getPlayStream5(), api.getPlayStream6()};
    QCOMPARE(urls.first(), QStringLiteral("rtsp://%1:554/film").arg(m_device->address()));
    QCOMPARE(urls.last(), QStringLiteral("rtsp://%1:7554/sd_stream6").arg(m_device->address()));
    struct Result
    {
        QString failure;
        int width = 0;
        int height = 0;
    };
    std::vector<std::future<Result>> runs;
    for (const QString &url : urls)
        runs.push_back(std::async(std::launch::async, [url] {
            Result r;
            r.failure = readOneFrame(url, &r.width, &r.height);
            return r;
        }));
    for (int i = 0; i < urls.size(); ++i) {
        const Result r = runs[size_t(i)].get();
        QVERIFY2(r.failure.isEmpty(), qPrintable(urls.at(i) + QStringLiteral(": ") + r.failure));
        QCOMPARE(r.width, 320);
        QCOMPARE(r.height, 180);
    }
}

QTEST_GUILESS_MAIN(TestDeviceRtsp)
#include "test_devicertsp.moc"
