// Plays the device stand-in's live "film" stream in a live tile for some seconds and prints
// the program's CPU seconds per second and the delay from the moment the device took a
// frame (its RTCP sender reports map the frame's time stamp to the wall clock) to the
// moment the tile paints it (median, 90th percentile, maximum). Then the ffmpeg command
// line decodes the same stream for as long (`-f null -`) and its CPU per second is printed
// beside ours.
//
// Run under scripts/test-env.sh (Xvfb):  bench_media [seconds] [address] [WxH]
// (default 10, 127.0.0.49, 1920x1080: the size of the device's film stream)
#include "AppResources.h"
#include "BenchStats.h"
#include "TestSupport.h"
#include "VLCGroupingPlayer.h"
#include "VlcMediaPlayer.h"
#include "VlcWidgetVideo.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

using BenchStats::at;
using BenchStats::cpuSeconds;

// Notes the delay of every new picture when the video widget paints it.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(VlcMediaPlayer *player)
        : m_player(player)
    {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const qint64 source = m_player->frameSourceTimeUs();
            if (source > 0 && source != m_last) {
                m_last = source;
                delaysMs.push_back(double(QDateTime::currentMSecsSinceEpoch() * 1000 - source) / 1000.0);
            }
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    std::vector<double> delaysMs;
    int paints = 0;

private:
    VlcMediaPlayer *m_player;
    qint64 m_last = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(3, atoi(argv[1])) : 10;
    const QString address = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("127.0.0.49");
    const QString filmSize = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("1920x1080");
    QTemporaryDir appDir;
    qputenv("BRASKO_APP_DIR", appDir.path().toLocal8Bit());
    if (!writeUnreachableDeployment(appDir.path()))
        return 1;
    AppResources::initResources();

    LocalServerProcess device;
    if (!device.start(QStringLiteral("device-simulator"), {QStringLiteral("--film-size"), filmSize}, address, 30000)) {
        std::fprintf(stderr, "device-simulator did not start: %s\n", qPrintable(device.output()));
        return 1;
    }
    const QString url = QStringLiteral("rtsp://%1:554/film").arg(address);

    VLCGroupingPlayer tile(554, 316);
    tile.show();
    PaintWatch watch(tile.mediaPlayer());
    tile.videoWidget()->installEventFilter(&watch);
    tile.open(url, false);
    tile.play();
    // Until the first picture and the first sender report (every few seconds).
    waitUntil([&] { return tile.mediaPlayer()->frameSourceTimeUs() > 0; }, 15000);
    watch.delaysMs.clear();
    watch.paints = 0;
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    waitUntil([] { return false; }, seconds * 1000);
    const double ourCpu = (cpuSeconds(RUSAGE_SELF) - cpu0) / (double(t.elapsed()) / 1000.0);
    const int paints = watch.paints;
    tile.stop();

    const double child0 = cpuSeconds(RUSAGE_CHILDREN);
    QProcess ff;
    QElapsedTimer ft;
    ft.start();
    ff.start(QStringLiteral("ffmpeg"),
             {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
              QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"), url, QStringLiteral("-t"),
              QString::number(seconds), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const bool ffOk = ff.waitForFinished(seconds * 1000 + 30000) && ff.exitCode() == 0;
    const double ffCpu = (cpuSeconds(RUSAGE_CHILDREN) - child0) / (double(ft.elapsed()) / 1000.0);

    std::printf("stream %s, %d s, tile 554x316\n", qPrintable(url), seconds);
    std::printf("tile:   CPU %.3f s/s, %d paints, %zu pictures with a source time\n", ourCpu, paints,
                watch.delaysMs.size());
    std::printf("        delay device frame -> painted: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
                at(watch.delaysMs, 0.5), at(watch.delaysMs, 0.9), at(watch.delaysMs, 1.0));
    std::printf("ffmpeg: CPU %.3f s/s (decode only, -f null)%s\n", ffCpu, ffOk ? "" : "  [ffmpeg failed]");
    return 0;
}
