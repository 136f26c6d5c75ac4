// Records the screen with the microphone and the speakers for a minute through the engine,
// then the same through the ffmpeg command line (same grab, encoders and settings), five
// times in turn, and prints for every take CPU seconds, dropped frames, the time to finish
// the file and how far picture and sound are apart (a window flashes and a beep plays
// through the microphone at the same instant once a second), then the median CPU of both
// and their ratio. The engine's takes are also measured against a reference that uses
// neither its clock nor the sound server's timing (a fast grab of the flash and a reader of
// the microphone's monitor, started before the take).
//
// Run under scripts/test-env.sh (Xvfb and the sound server):
//   bench_recording [seconds [takes [busy [compiles]]]]  (default 60, 5, 0 and 0;
//                                              BRASKO_BENCH_SECONDS, BRASKO_BENCH_TAKES,
//                                              BRASKO_BENCH_BUSY and BRASKO_BENCH_COMPILES work
//                                              too; BRASKO_BENCH_KEEP=1 keeps the files)
// busy: that many busy loops run beside the takes (a loaded machine); compiles: that many
// loops of a parallel build beside them (bench/recording/compile-load.sh, on the processors
// this program may run on; BRASKO_BENCH_BUILD names the build folder, default build/test).
// BRASKO_BENCH_WRITER=paplay: each beep is written when its flash shows, by a player started
// then with 17 ms of buffering (paplay --latency-msec=17), instead of a running player that
// writes it ahead to sound at the flash.
// A child copy of this program (--animate) keeps the screen moving meanwhile.
// bench/recording/as-user-composited.sh runs it as an ordinary user on a display with a window
// manager and a compositing manager.
#include "BeepPlayer.h"
#include "CaptureManager.h"
#include "CaptureVideo.h"
#include "FlashAndBeep.h"
#include "MediaProbe.h"
#include "ScreenGeometry.h"
#include "SyncAnalysis.h"
#include "SyncReference.h"
#include "SyncWindow.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

// A full-screen picture that changes 30 times a second.
class Animation : public QWidget
{
public:
    Animation()
    {
        setWindowFlags(Qt::FramelessWindowHint);
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            ++m_tick;
            update();
        });
        timer->start(33);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromHsv((m_tick * 3) % 360, 80, 230));
        for (int i = 0; i < 40; ++i) {
            const int x = (m_tick * (7 + i) + i * 97) % qMax(1, width());
            const int y = (m_tick * (3 + i % 5) + i * 53) % qMax(1, height());
            p.fillRect(x, y, 120, 80, QColor::fromHsv((i * 37) % 360, 200, 200));
        }
        QFont f = p.font();
        f.setPixelSize(96);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, QString::number(QDateTime::currentMSecsSinceEpoch()));
    }

private:
    int m_tick = 0;
};

double cpuSeconds(const struct rusage &u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double selfCpu()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

struct Row
{
    QString name;
    double wall = 0;
    double cpu = 0;
    int frames = 0;
    double audioSeconds = 0;
    int dropped = -1;
    int duplicated = -1;
    double finish = -1;
    QString dropProfile;
    Spread offset;
    int offsets = 0;
    // The engine's: flash - beep in the file less in the reference, the flashes paired with
    // a beep, and the most frames lost in a row; mismatch when the file and the reference
    // do not hold the same flashes and beeps.
    Spread apart;
    // Where the file holds each beep and each flash less where the reference saw them.
    Spread soundLate;
    Spread pictureLate;
    QString soundMismatch; // when the file and the reference do not hold the same beeps
    Spread heardAfterSeen; // the reference's beeps less its flashes
    int paired = 0;
    int beyond = 0;  // the engine's flashes more than a frame off against the reference
    // Each of those: its offset and how far apart the reference's reads around it were.
    QString beyondDetail;
    int missing = 0; // flashes seen on the screen and not in the file
    int lostRun = -1;
    QString mismatch;
    double ownCpu = 0; // command line: this program's own CPU meanwhile (its window and beeps)
};

// The window and the beeps of the flash/beep measure, shown above the moving picture.
struct SyncSignals
{
    SyncWindow window{QDateTime::currentMSecsSinceEpoch()};
    QTimer raiser;
    // A beep file for a player started at each flash (by a shell beside: this program does not
    // fork while it records); empty: the running player beeps.
    QString beepFile;
    QProcess starter;
    std::unique_ptr<BeepPlayer> beeper;

    explicit SyncSignals(const QString &beepAtFlash)
        : beepFile(beepAtFlash)
    {
        if (beepFile.isEmpty()) {
            beeper = std::make_unique<BeepPlayer>(QStringLiteral("mic"));
        } else {
            starter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            starter.start(QStringLiteral("sh"),
                          {QStringLiteral("-c"),
                           QStringLiteral("while read -r _; do paplay --device=mic --latency-msec=17 \"$0\" & done"),
                           beepFile});
            starter.waitForStarted(5000);
        }
        window.show();
        QObject::connect(&raiser, &QTimer::timeout, &window, &QWidget::raise);
        raiser.start(300);
    }
    ~SyncSignals()
    {
        starter.closeWriteChannel();
        starter.waitForFinished(3000);
    }

    void schedule(FlashAndBeep *flashes)
    {
        if (!beepFile.isEmpty())
            flashes->setOnFlash([this] { starter.write("\n"); });
    }
    QVector<BeepPlayer *> beepers() { return beeper ? QVector<BeepPlayer *>{beeper.get()} : QVector<BeepPlayer *>(); }
};

// Flash/beep offsets of a file: median and worst.
void measureOffsets(Row *row, const QString &path)
{
    const SyncAnalysis a = SyncAnalysis::read(path);
    const QVector<double> offsets = a.offsets();
    if (offsets.size() != a.flashes.size() || offsets.size() != a.beeps.size())
        fprintf(stderr, "%s: %d flashes and %d beeps, %d of them paired\n", qPrintable(row->name),
                int(a.flashes.size()), int(a.beeps.size()), int(offsets.size()));
    row->offset = Spread::of(offsets);
    row->offsets = offsets.size();
}

Row runEngine(const QString &path, int seconds, SyncSignals *sync)
{
    Row row;
    row.name = QStringLiteral("engine");
    SyncReference reference({QStringLiteral("mic.monitor")});
    CaptureManager engine;
    bool finished = false;
    QObject::connect(&engine, &CaptureManager::sig_captureFinished, [&] { finished = true; });
    QObject::connect(&engine, &CaptureManager::sig_error,
                     [](const QString &e) { fprintf(stderr, "error: %s\n", qPrintable(e)); });
    engine.setFileName(path);
    const double cpu0 = selfCpu();
    QElapsedTimer wall;
    wall.start();
    engine.start();
    FlashAndBeep flashes(&sync->window, sync->beepers());
    sync->schedule(&flashes);
    flashes.start(engine.clockStart(), seconds - 1);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    // Where the losses happen: the count at every second (frames that repeated the picture
    // before, and pictures left out).
    QStringList profile;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        profile << QStringLiteral("%1/%2").arg(engine.lostFrames()).arg(engine.droppedPictures());
    });
    sampler.start(1000);
    loop.exec();
    sampler.stop();
    row.dropProfile = profile.join(QLatin1Char(' '));
    QElapsedTimer stopTimer;
    stopTimer.start();
    engine.stop();
    row.finish = stopTimer.elapsed() / 1000.0;
    row.wall = wall.elapsed() / 1000.0;
    row.cpu = selfCpu() - cpu0;
    row.dropped = engine.lostFrames();
    row.duplicated = engine.droppedPictures();
    row.lostRun = engine.longestLostRun();
    if (!finished)
        fprintf(stderr, "the engine did not finish the file\n");
    const MediaProbe p = MediaProbe::read(path);
    row.frames = p.videoFrames;
    row.audioSeconds = p.audioSeconds;
    measureOffsets(&row, path);
    const SyncAnalysis a = SyncAnalysis::read(path);
    const qint64 from = engine.clockStart(), to = from + qint64(seconds) * 1000 + 500;
    const QVector<qint64> beeps = reference.beeps(from, to);
    const AgainstReference r = AgainstReference::of(a.flashes, a.beeps, reference.flashes(from, to), beeps, from);
    row.mismatch = r.mismatch;
    row.apart = Spread::of(r.apart);
    // The sound on its own, also when a flash is missing from the file.
    const AgainstReference sound = AgainstReference::of({}, a.beeps, {}, beeps, from);
    row.soundLate = Spread::of(sound.soundLate);
    row.soundMismatch = sound.mismatch;
    // The route: how long after each flash showed its beep was heard (no engine involved).
    const QVector<qint64> seen = reference.flashes(from, to);
    QVector<double> heardAfter;
    for (qint64 f : seen) {
        const auto b = std::lower_bound(beeps.begin(), beeps.end(), f - 300);
        if (b != beeps.end() && *b < f + 900)
            heardAfter << double(*b - f) / 1000;
    }
    row.heardAfterSeen = Spread::of(heardAfter);
    row.pictureLate = Spread::of(r.pictureLate);
    row.paired = r.apart.size();
    row.beyond = int(std::count_if(r.apart.begin(), r.apart.end(), [](double v) { return std::fabs(v) > 0.067; }));
    const QVector<qint64> gaps = reference.flashGaps(from, to);
    for (int i = 0; i < r.apart.size(); ++i) {
        const int k = r.pairedFlash[i];
        if (std::fabs(r.apart[i]) > 0.067 && k < gaps.size())
            row.beyondDetail += QStringLiteral(" %1 ms at %2 s (reads %3 ms apart);")
                                    .arg(r.apart[i] * 1000, 0, 'f', 1)
                                    .arg(r.referenceFlashes[k], 0, 'f', 1)
                                    .arg(gaps[k]);
    }
    row.missing = qMax(0, int(seen.size() - a.flashes.size()));
    return row;
}

Row runCommandLine(const QString &path, int seconds, const QSize &size, SyncSignals *sync)
{
    Row row;
    row.name = QStringLiteral("ffmpeg");
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    const QStringList args = {"ffmpeg",
                              "-hide_banner",
                              "-nostdin",
                              "-y",
                              "-f",
                              "x11grab",
                              "-video_size",
                              QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                              "-framerate",
                              "15",
                              "-i",
                              display + "+0,0",
                              "-f",
                              "pulse",
                              "-i",
                              "@DEFAULT_MONITOR@",
                              "-f",
                              "pulse",
                              "-i",
                              "@DEFAULT_SOURCE@",
                              "-filter_complex",
                              "[1:a][2:a]amix=inputs=2[a]",
                              "-map",
                              "0:v",
                              "-map",
                              "[a]",
                              "-c:v",
                              "libx264",
                              "-preset",
                              "veryfast",
                              "-x264-params",
                              "sliced-threads=1:rc-lookahead=5:sync-lookahead=0:bframes=0",
                              "-b:v",
                              "1500k",
                              "-g",
                              "12",
                              "-pix_fmt",
                              "yuv420p",
                              "-c:a",
                              "aac",
                              "-b:a",
                              "128k",
                              "-ar",
                              "44100",
                              "-ac",
                              "2",
                              "-t",
                              QString::number(seconds),
                              path};
    QList<QByteArray> bytes;
    std::vector<char *> argv;
    for (const QString &a : args)
        bytes << a.toLocal8Bit();
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QString logPath = path + QStringLiteral(".log");
    // The reference runs as in the engine's takes: its CPU counts as this program's own.
    SyncReference reference({QStringLiteral("mic.monitor")});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ) != 0) {
        fprintf(stderr, "ffmpeg did not start\n");
        return row;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Its clock is its own: the flashes fall anywhere between two of its frames.
    const double ownCpu0 = selfCpu();
    FlashAndBeep flashes(&sync->window, sync->beepers());
    sync->schedule(&flashes);
    flashes.start(QDateTime::currentMSecsSinceEpoch() + 1000, seconds - 2);
    int status = 0;
    struct rusage usage;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    row.ownCpu = selfCpu() - ownCpu0;
    row.wall = wall.elapsed() / 1000.0;
    row.cpu = cpuSeconds(usage);
    row.finish = row.wall - seconds; // its own start-up included
    QFile log(logPath);
    log.open(QIODevice::ReadOnly);
    const QString text = QString::fromLocal8Bit(log.readAll());
    QRegularExpression stats(QStringLiteral("dup=(\\d+) drop=(\\d+)"));
    auto it = stats.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        row.duplicated = m.captured(1).toInt();
        row.dropped = m.captured(2).toInt();
    }
    const MediaProbe p = MediaProbe::read(path);
    row.frames = p.videoFrames;
    row.audioSeconds = p.audioSeconds;
    measureOffsets(&row, path);
    // The flashes the reference saw while it recorded that its file does not hold.
    const qint64 from = QDateTime::currentMSecsSinceEpoch() - qint64(row.wall * 1000);
    const int seen = reference.flashes(from, from + qint64(row.wall * 1000)).size();
    row.missing = qMax(0, seen - int(SyncAnalysis::read(path).flashes.size()));
    const QVector<double> offsets = SyncAnalysis::read(path).offsets();
    row.beyond = int(std::count_if(offsets.begin(), offsets.end(), [](double v) { return std::fabs(v) > 0.067; }));
    return row;
}

QProcess *startHelper(const QString &program, const QStringList &args)
{
    auto *p = new QProcess();
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->start(program, args);
    p->waitForStarted(5000);
    return p;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--animate"))) {
        Animation w;
        w.setGeometry(QGuiApplication::primaryScreen()->geometry());
        w.show();
        return app.exec();
    }
    int seconds = qEnvironmentVariableIntValue("BRASKO_BENCH_SECONDS");
    int takes = qEnvironmentVariableIntValue("BRASKO_BENCH_TAKES");
    int busy = qEnvironmentVariableIntValue("BRASKO_BENCH_BUSY");
    int compiles = qEnvironmentVariableIntValue("BRASKO_BENCH_COMPILES");
    if (app.arguments().size() > 1)
        seconds = app.arguments().at(1).toInt();
    if (app.arguments().size() > 2)
        takes = app.arguments().at(2).toInt();
    if (app.arguments().size() > 3)
        busy = app.arguments().at(3).toInt();
    if (app.arguments().size() > 4)
        compiles = app.arguments().at(4).toInt();
    if (seconds <= 0)
        seconds = 60;
    if (takes <= 0)
        takes = 5;
    QTemporaryDir dir;
    // BRASKO_BENCH_KEEP=1 keeps the files for a look.
    if (qEnvironmentVariableIsSet("BRASKO_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        printf("files in %s\n", qPrintable(dir.path()));
    }
    qputenv("BRASKO_APP_DIR", dir.path().toLocal8Bit());
    if (!writeUnreachableDeployment(dir.path()))
        return 1;
    const QRect screen = ScreenGeometry::primaryScreenGeometry();

    // Moving picture, a tone on the speakers (the microphone gets the beeps of the flash/beep
    // measure), and low-latency listeners on the null sinks' monitors (an idle null sink
    // answers a new listener only after two seconds).
    QList<QProcess *> helpers;
    helpers << startHelper(app.applicationFilePath(), {QStringLiteral("--animate")});
    writeToneWav(dir.filePath("spk.wav"), 440, (seconds + 10) * 2 * takes + 30);
    helpers << startHelper("paplay", {"--device=spk", dir.filePath("spk.wav")});
    helpers << startHelper("parec", {"--device=mic.monitor", "--latency-msec=20"});
    helpers << startHelper("parec", {"--device=spk.monitor", "--latency-msec=20"});
    for (int i = 0; i < busy; ++i)
        helpers << startHelper("sh", {"-c", "while :; do :; done"});
    // The build's loops end with their script, which is asked to end (never killed).
    QProcess build;
    if (compiles > 0) {
        const QString folder = qEnvironmentVariableIsSet("BRASKO_BENCH_BUILD")
                                   ? QString::fromLocal8Bit(qgetenv("BRASKO_BENCH_BUILD"))
                                   : QStringLiteral("build/test");
        build.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        build.start(QStringLiteral("bench/recording/compile-load.sh"), {folder, QString::number(compiles)});
        if (!build.waitForStarted(5000)) {
            fprintf(stderr, "the build's load did not start (run from the source folder)\n");
            return 1;
        }
    }
    double loadBefore[3] = {0, 0, 0};
    QEventLoop settle;
    QTimer::singleShot(compiles > 0 ? 20000 : 2500, &settle, &QEventLoop::quit);
    settle.exec();
    getloadavg(loadBefore, 3);

    QString beepFile;
    if (qgetenv("BRASKO_BENCH_WRITER") == "paplay") {
        beepFile = dir.filePath(QStringLiteral("beep.wav"));
        writeToneWav(beepFile, 1000, 0.1, 0.5);
    }
    SyncSignals sync(beepFile);
    QEventLoop shown;
    QTimer::singleShot(500, &shown, &QEventLoop::quit);
    shown.exec();
    QVector<Row> engines, commands;
    for (int t = 0; t < takes; ++t) {
        Row engine = runEngine(dir.filePath(QStringLiteral("engine%1.mp4").arg(t)), seconds, &sync);
        const Row command =
            runCommandLine(dir.filePath(QStringLiteral("ffmpeg%1.mp4").arg(t)), seconds, screen.size(), &sync);
        // The engine's CPU without what this program spends on the window and the beeps (as
        // measured beside the command line).
        if (command.wall > 0)
            engine.cpu -= command.ownCpu * engine.wall / command.wall;
        engine.name += QString::number(t + 1);
        engines << engine;
        commands << command;
        fprintf(stderr, "take %d of %d: engine %.1f s, command line %.1f s CPU\n", t + 1, takes, engine.cpu,
                command.cpu);
    }

    for (QProcess *p : helpers) {
        p->kill();
        p->waitForFinished(2000);
        delete p;
    }
    if (build.state() != QProcess::NotRunning) {
        build.terminate();
        build.waitForFinished(30000);
    }

    cpu_set_t cpus;
    const int cores = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : QThread::idealThreadCount();
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("\nRecording %dx%d at 15 fps with microphone and speakers, %d takes of %d s each, %d cores, %d busy "
           "loops and %d compile loops beside, load average before %.2f, at the end %.2f %.2f %.2f\n",
           screen.width(), screen.height(), takes, seconds, cores, busy, compiles, loadBefore[0], load[0], load[1],
           load[2]);
    printf("Flash and beep through the microphone (a null sink whose monitor is the default source)\n");
    printf("| run     | wall s | CPU s  | CPU/wall | frames | frames/(15 x audio s) | dropped | duplicated | finish s "
           "| flash - beep median ms | worst ms |\n");
    printf("|---------|--------|--------|----------|--------|-----------------------|---------|------------|----------"
           "|------------------------|----------|\n");
    QVector<double> engineCpu, commandCpu, ratios;
    for (int t = 0; t < takes; ++t) {
        for (const Row &r : {engines[t], commands[t]}) {
            const double ratio = r.audioSeconds > 0 ? r.frames / (15.0 * r.audioSeconds) : 0;
            const QString median =
                r.offsets > 0 ? QString::number(r.offset.median * 1000, 'f', 1) : QStringLiteral("-");
            const QString worst = r.offsets > 0 ? QString::number(r.offset.worst * 1000, 'f', 1) : QStringLiteral("-");
            printf("| %-7s | %6.1f | %6.1f | %8.2f | %6d | %21.3f | %7d | %10s | %8.2f | %22s | %8s |\n",
                   qPrintable(r.name), r.wall, r.cpu, r.wall > 0 ? r.cpu / r.wall : 0, r.frames, ratio, r.dropped,
                   r.duplicated < 0 ? "-" : qPrintable(QString::number(r.duplicated)), r.finish, qPrintable(median),
                   qPrintable(worst));
        }
        engineCpu << engines[t].cpu;
        commandCpu << commands[t].cpu;
        if (commands[t].cpu > 0)
            ratios << engines[t].cpu / commands[t].cpu;
    }
    printf("(engine: dropped = frames that repeated the picture before, duplicated = pictures left out, CPU\n"
           " less this program's window and beeps; command line: its own dup and drop counts)\n");
    auto median = [](QVector<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v[v.size() / 2];
    };
    const double engineMedian = median(engineCpu), commandMedian = median(commandCpu);
    const double cpuRatio = commandMedian > 0 ? engineMedian / commandMedian : 0;
    QStringList each;
    for (double r : ratios)
        each << QString::number(r, 'f', 2);
    printf("\nCPU median of %d takes: engine %.1f s, command line %.1f s, ratio %.2f (target <= 1.15): %s\n", takes,
           engineMedian, commandMedian, cpuRatio, cpuRatio <= 1.15 ? "met" : "MISSED");
    printf("  (ratio of each take: %s; their median %.2f)\n", qPrintable(each.join(QLatin1Char(' '))), median(ratios));
    int lost = 0, longestRun = 0, inStep = 0;
    double worstOffset = 0, worstFinish = 0;
    bool paired = true;
    QStringList worstApart;
    for (const Row &r : engines) {
        lost += r.dropped;
        longestRun = qMax(longestRun, r.lostRun);
        paired = paired && r.offsets > 0;
        worstOffset = std::fabs(r.offset.worst) > std::fabs(worstOffset) ? r.offset.worst : worstOffset;
        worstFinish = qMax(worstFinish, r.finish);
        printf("  %s: lost/left out so far, at each second: %s\n", qPrintable(r.name), qPrintable(r.dropProfile));
        printf("  %s: reference: each beep heard after its flash showed: median %.1f ms, worst %.1f ms\n",
               qPrintable(r.name), r.heardAfterSeen.median * 1000, r.heardAfterSeen.worst * 1000);
        if (r.soundMismatch.isEmpty())
            printf("  %s: beeps in the file less in the reference: median %.1f ms, worst %.1f ms\n", qPrintable(r.name),
                   r.soundLate.median * 1000, r.soundLate.worst * 1000);
        else
            printf("  %s: beeps against the reference: %s\n", qPrintable(r.name), qPrintable(r.soundMismatch));
        if (!r.mismatch.isEmpty()) {
            printf("  %s against the reference: %s\n", qPrintable(r.name), qPrintable(r.mismatch));
            worstApart << QStringLiteral("-");
            continue;
        }
        printf("  %s against the reference: flash - beep in the file less in the reference: median %.1f ms, worst "
               "%.1f ms, %d flashes with their beep, %d of them beyond 67 ms\n",
               qPrintable(r.name), r.apart.median * 1000, r.apart.worst * 1000, r.paired, r.beyond);
        if (!r.beyondDetail.isEmpty())
            printf("  %s: beyond 67 ms, and the reference's own reads around each flash:%s\n", qPrintable(r.name),
                   qPrintable(r.beyondDetail));
        printf("  %s: flashes in the file less in the reference: median %.1f ms, worst %.1f ms\n", qPrintable(r.name),
               r.pictureLate.median * 1000, r.pictureLate.worst * 1000);
        worstApart << QString::number(r.apart.worst * 1000, 'f', 1);
        if (r.paired > 0 && std::fabs(r.apart.worst) <= 0.067)
            ++inStep;
    }
    int missingEngine = 0, missingCommand = 0, beyondCommand = 0;
    for (const Row &r : engines)
        missingEngine += r.missing;
    for (const Row &r : commands) {
        missingCommand += r.missing;
        beyondCommand += r.beyond;
    }
    printf("Flashes seen on the screen and missing from the file, all takes: engine %d, command line %d; flashes "
           "beyond 67 ms of their beep in the command line's files: %d\n",
           missingEngine, missingCommand, beyondCommand);
    printf("Lost frames of the engine, all takes: %d, at most %d in a row (target: two at most): %s\n", lost,
           longestRun, longestRun <= 2 ? "met" : "MISSED");
    printf("Flash - beep of the engine in the file: worst %.1f ms (within one frame, 67 ms): %s\n", worstOffset * 1000,
           paired && std::fabs(worstOffset) <= 0.067 ? "met" : "MISSED");
    printf("Flash - beep of the engine against the reference, worst of each take: %s ms (target within 67 ms in %d of "
           "%d takes): %d of %d, %s\n",
           qPrintable(worstApart.join(QLatin1Char(' '))), takes, takes, inStep, takes,
           inStep == takes ? "met" : "MISSED");
    printf("Time to finish the file: worst %.2f s (target < 2 s): %s\n", worstFinish,
           worstFinish < 2 ? "met" : "MISSED");
    printf("(finish s of the command line: its exit after the set duration, start-up included)\n");
    return 0;
}
