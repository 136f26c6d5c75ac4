// Feeds the camera view from a FIFO of raw 640x480 pictures at 30 fps, each carrying its
// write time (milliseconds, 32 black or white blocks along the top), and prints the latency
// from the write to the painted view (median, 90th percentile, maximum) and the CPU seconds
// the program uses per second of camera view.
//
// Run under scripts/test-env.sh (Xvfb):  bench_camera [seconds]   (default 10)
#include "AppResources.h"
#include "CameraPlayerItem.h"
#include "CameraPlayerScene.h"
#include "CameraPlayerView.h"
#include "ScreenGeometry.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kBlock = 20;
constexpr int kFps = 30;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

double cpuSeconds()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The low 32 bits of the time, one block per bit, on a grey picture.
void stamp(std::vector<uint32_t> &frame, quint32 ms, int tick)
{
    std::fill(frame.begin(), frame.end(), 0xff808080u + uint32_t((tick * 3) % 64));
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t c = (ms >> bit) & 1 ? 0xffffffffu : 0xff000000u;
        const int x0 = bit * kBlock;
        for (int y = 0; y < kBlock; ++y)
            std::fill_n(frame.begin() + y * kW + x0, kBlock, c);
    }
}

quint32 readStamp(const QImage &img)
{
    const double s = double(img.width()) / kW;
    quint32 ms = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const QRgb p = img.pixel(int((bit * kBlock + kBlock / 2) * s), int(kBlock / 2 * s));
        if (qGray(p) > 128)
            ms |= 1u << bit;
    }
    return ms;
}

class MeasuredView : public CameraPlayerView
{
public:
    std::vector<qint64> latencies;
    bool measuring = false;
    quint32 lastStamp = 0;

    qint64 paintNs = 0;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer t;
        t.start();
        CameraPlayerView::paintEvent(event);
        if (measuring) {
            paintNs += t.nsecsElapsed();
            ++paints;
        }
    }
    void drawForeground(QPainter *painter, const QRectF &rect) override
    {
        CameraPlayerView::drawForeground(painter, rect);
        const QImage &img = cameraScene()->mItem->image();
        if (!measuring || img.isNull())
            return;
        const quint32 s = readStamp(img);
        if (s == lastStamp)
            return;
        lastStamp = s;
        latencies.push_back(qint64(quint32(nowMs()) - s));
    }
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The capture closes the FIFO when it stops: the writer then sees EPIPE, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    AppResources::initResources();
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));

    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("camera.fifo"));
    if (mkfifo(fifo.toLocal8Bit().constData(), 0600) != 0) {
        std::perror("mkfifo");
        return 1;
    }
    qputenv("BRASKO_TEST_CAMERA", ("rawvideo:" + fifo).toLocal8Bit());
    qputenv("BRASKO_TEST_CAMERA_OPTIONS", "video_size=640x480:pixel_format=bgr0:framerate=30");

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY);
        if (fd < 0)
            return;
        std::vector<uint32_t> frame(size_t(kW) * kH);
        const qint64 start = nowMs();
        for (int tick = 0; !stop; ++tick) {
            const qint64 due = start + qint64(tick) * 1000 / kFps;
            const qint64 wait = due - nowMs();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            stamp(frame, quint32(nowMs()), tick);
            const char *p = reinterpret_cast<const char *>(frame.data());
            size_t left = frame.size() * 4;
            while (left > 0 && !stop) {
                const ssize_t n = ::write(fd, p, left);
                if (n <= 0)
                    break;
                p += n;
                left -= size_t(n);
            }
            if (left > 0)
                break;
        }
        ::close(fd);
    });

    MeasuredView view;
    view.setWindowFlags(Qt::FramelessWindowHint);
    view.setGeometry(0, 0, 1920, 1080);
    view.show();
    qint64 firstFrameMs = -1;
    const qint64 playAt = nowMs();
    QObject::connect(view.cameraScene()->mItem, &CameraPlayerItem::firstTimeUpdateFrame,
                     [&] { firstFrameMs = nowMs() - playAt; });
    view.play();

    double cpuStart = 0;
    qint64 wallStart = 0;
    // One second to settle, then the measured run.
    QTimer::singleShot(1000, [&] {
        view.measuring = true;
        cpuStart = cpuSeconds();
        wallStart = nowMs();
    });
    QTimer::singleShot(1000 + seconds * 1000, [&] {
        view.measuring = false;
        const double cpu = cpuSeconds() - cpuStart;
        const double wall = double(nowMs() - wallStart) / 1000.0;
        std::vector<qint64> l = view.latencies;
        std::sort(l.begin(), l.end());
        if (l.empty()) {
            std::printf("no pictures painted\n");
        } else {
            std::printf("camera 640x480 @ %d fps -> 1440x1080 view, %.1f s\n", kFps, wall);
            std::printf("pictures painted: %zu (%.1f per second)\n", l.size(), double(l.size()) / wall);
            std::printf("first picture after play: %lld ms\n", static_cast<long long>(firstFrameMs));
            std::printf("latency source -> painted: median %lld ms, p90 %lld ms, max %lld ms (2 intervals = %d ms)\n",
                        static_cast<long long>(l[l.size() / 2]), static_cast<long long>(l[l.size() * 9 / 10]),
                        static_cast<long long>(l.back()), 2000 / kFps);
            std::printf("view paints: %d, mean %.1f ms each\n", view.paints,
                        view.paints ? double(view.paintNs) / view.paints / 1e6 : 0.0);
            std::printf("CPU: %.3f s per second of camera view\n", cpu / wall);
        }
        std::fflush(stdout);
        stop = true;
        view.stop();
        QTimer::singleShot(300, &app, &QCoreApplication::quit);
    });
    const int rc = app.exec();
    stop = true;
    // A writer still blocked on the FIFO is released by opening it for reading.
    const int fd = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (fd >= 0)
        ::close(fd);
    return rc;
}
