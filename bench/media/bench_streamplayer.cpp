// Plays a file with sound through the stream player and prints the program's CPU seconds per
// second of playback beside `ffplay -nodisp -autoexit` (sound only) and `ffmpeg -re ... -f
// null -` (both streams decoded at their pace, the picture converted to BGRA as the player
// does) on the same file, and the offset of the picture against the sound: every second the
// file has one white picture and the start of a 1 kHz beep at the same time stamp; the beep
// is heard at the monitor of the default sink, the picture is seen when the player paints
// it (median and worst over the run; positive: the picture comes after the sound).
//
// Run under scripts/test-env.sh (Xvfb and the sound server):
//   bench_streamplayer [seconds] [WxH] [fps]      (default 60, 1920x1080, 25)
#include "AppResources.h"
#include "BenchStats.h"
#include "MediaFixture.h"
#include "MediaThread.h"
#include "TestSupport.h"
#include "VideoWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using BenchStats::at;
using BenchStats::cpuSeconds;

qint64 nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Hears the default sink's monitor in 10 ms pieces and notes when each beep starts.
class BeepListener
{
public:
    static constexpr int kRate = 48000;
    bool start()
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        attr.fragsize = kRate / 100 * 2;
        int error = 0;
        m_pa = pa_simple_new(nullptr, "bench_streamplayer", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "beeps", &spec,
                             nullptr, &attr, &error);
        if (!m_pa) {
            std::fprintf(stderr, "the sink's monitor did not open: %s\n", pa_strerror(error));
            return false;
        }
        m_thread = std::thread([this] { run(); });
        return true;
    }
    ~BeepListener()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_pa)
            pa_simple_free(m_pa);
    }
    std::vector<qint64> onsets()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_onsets;
    }

private:
    void run()
    {
        std::vector<qint16> piece(kRate / 100);
        qint64 quietSince = 0;
        bool loud = false;
        while (!m_stop) {
            int error = 0;
            if (pa_simple_read(m_pa, piece.data(), piece.size() * 2, &error) < 0)
                return;
            const qint64 latency = qint64(pa_simple_get_latency(m_pa, &error));
            const qint64 end = nowUs() - latency;
            for (size_t i = 0; i < piece.size(); ++i) {
                const qint64 t = end - qint64(piece.size() - i) * 1000000 / kRate;
                if (std::abs(piece[i]) > 3000) { // the beep's amplitude is 1/2
                    if (!loud && t - quietSince > 300000) {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_onsets.push_back(t);
                    }
                    loud = true;
                    quietSince = t;
                } else if (loud && t - quietSince > 20000) {
                    loud = false;
                }
            }
        }
    }

    pa_simple *m_pa = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<qint64> m_onsets;
};

// Notes when the player paints the first white picture of each second.
class FlashWatch : public QObject
{
public:
    explicit FlashWatch(VideoWidget *player)
        : m_player(player)
    {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const QImage frame = m_player->currentFrame();
            if (!frame.isNull() && frame != m_last) {
                m_last = frame;
                ++pictures;
                const bool white = qGray(frame.pixel(frame.width() / 2, frame.height() / 2)) > 230 &&
                                   qGray(frame.pixel(frame.width() / 5, frame.height() / 5)) > 230;
                if (white && !m_white)
                    flashes.push_back(nowUs());
                m_white = white;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    std::vector<qint64> flashes;
    int pictures = 0;

private:
    VideoWidget *m_player;
    QImage m_last;
    bool m_white = false;
};

// CPU seconds per second of a command line run to its end.
double childCpuPerSecond(const QStringList &args, double *wall)
{
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(args.first(), args.mid(1));
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        std::fprintf(stderr, "%s failed\n", qPrintable(args.first()));
    *wall = t.elapsed() / 1000.0;
    return (cpuSeconds(RUSAGE_CHILDREN) - before) / *wall;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 60;
    const QString size = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("1920x1080");
    const int fps = argc > 3 ? qBound(5, atoi(argv[3]), 60) : 25;
    QTemporaryDir dir;
    qputenv("BRASKO_APP_DIR", dir.path().toLocal8Bit());
    if (!writeUnreachableDeployment(dir.path()))
        return 1;
    AppResources::initResources();

    const QString file = dir.filePath(QStringLiteral("flash_beep.mp4"));
    std::printf("writing %d s of %s at %d fps with sound...\n", seconds, qPrintable(size), fps);
    std::fflush(stdout);
    MediaFixture::TestFile spec;
    spec.seconds = seconds;
    spec.beeps = true;
    spec.toneHz = 1000;
    spec.size = size;
    spec.rate = fps;
    spec.preset = QStringLiteral("veryfast");
    QString output;
    if (!MediaFixture::writeTestFile(file, spec, &output)) {
        std::fprintf(stderr, "ffmpeg: %s\n", qPrintable(output));
        return 1;
    }

    BeepListener beeps;
    if (!beeps.start())
        return 1;
    VideoWidget player;
    player.resize(1280, 800);
    player.show();
    FlashWatch watch(&player);
    player.findChild<QWidget *>(QStringLiteral("widget_video"))->installEventFilter(&watch);
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer played;
    played.start();
    player.play(file, false);
    waitUntil([&] { return player.isEnded(); }, (seconds + 20) * 1000);
    const double wall = played.elapsed() / 1000.0;
    const double ourCpu = (cpuSeconds(RUSAGE_SELF) - cpu0) / wall;
    const bool ended = player.isEnded();
    player.stop();
    waitUntil([] { return MediaThread::running() == 0; }, 3000);

    // Each painted flash against the beep heard nearest to it.
    const std::vector<qint64> onsets = beeps.onsets();
    std::vector<double> offsets;
    for (qint64 flash : watch.flashes) {
        qint64 best = 0;
        bool found = false;
        for (qint64 onset : onsets)
            if (!found || std::llabs(flash - onset) < std::llabs(flash - best)) {
                best = onset;
                found = true;
            }
        if (found && std::llabs(flash - best) < 500000)
            offsets.push_back(double(flash - best) / 1000.0);
    }
    std::vector<double> magnitudes;
    for (double o : offsets)
        magnitudes.push_back(std::abs(o));
    // The first picture shows at once and the sound starts after it: without the first second.
    const std::vector<double> later(offsets.begin() + std::min<size_t>(1, offsets.size()), offsets.end());
    std::vector<double> laterMagnitudes;
    for (double o : later)
        laterMagnitudes.push_back(std::abs(o));

    double ffplayWall = 0, ffmpegWall = 0;
    const double ffplayCpu =
        childCpuPerSecond({QStringLiteral("ffplay"), QStringLiteral("-nodisp"), QStringLiteral("-autoexit"),
                           QStringLiteral("-loglevel"), QStringLiteral("error"), file},
                          &ffplayWall);
    const double ffmpegCpu = childCpuPerSecond(
        {QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-re"), QStringLiteral("-i"), file, QStringLiteral("-vf"), QStringLiteral("format=bgra"),
         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
        &ffmpegWall);

    std::printf("file: %d s, %s, %d fps, H.264 + AAC 48 kHz; player window 1280x800\n", seconds, qPrintable(size), fps);
    std::printf("player:  CPU %.3f s/s over %.1f s%s, %d pictures painted (%d in the file)\n", ourCpu, wall,
                ended ? "" : " [did not reach the end]", watch.pictures, seconds * fps);
    std::printf("ffplay -nodisp -autoexit (sound only): CPU %.3f s/s over %.1f s\n", ffplayCpu, ffplayWall);
    std::printf("ffmpeg -re -vf format=bgra -f null (both decoded): CPU %.3f s/s over %.1f s\n", ffmpegCpu, ffmpegWall);
    std::printf("picture - sound: %zu of %zu flashes matched to %zu beeps; median %+.1f ms, worst %.1f ms "
                "(|median| %.1f ms, 90th percentile of |offset| %.1f ms); one frame is %.1f ms\n",
                offsets.size(), watch.flashes.size(), onsets.size(), at(offsets, 0.5), at(magnitudes, 1.0),
                at(magnitudes, 0.5), at(magnitudes, 0.9), 1000.0 / fps);
    std::printf("  from the second second on: median %+.1f ms, worst %.1f ms\n", at(later, 0.5),
                at(laterMagnitudes, 1.0));
    std::printf("offsets (ms):");
    for (double o : offsets)
        std::printf(" %+.0f", o);
    std::printf("\n");
    return 0;
}
