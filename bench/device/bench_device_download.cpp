// Downloads one 512 MiB file from the device stand-in's file server with curl and with
// HttpDownloadManager, alternately, and prints the throughputs.
//   bench_device_download [--address 127.0.0.47] [--rounds 5] [--mib 512]
// The two take turns going first; each run starts after a sync. Passes (exit 0) when
// our best run reaches at least 90 % of curl's best.
#include "HttpDownloadManager.h"
#include "NetworkAccess.h"
#include "Settings.h"
#include "TestSupport.h"
#include "VideoApi.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// CPU seconds (user + system) of this process or of its finished children.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Timing
{
    double seconds = -1;
    double cpu = 0;
};

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return QByteArray();
    return h.result().toHex();
}

// Both clients start with no dirty pages of the other one's file waiting for the disk.
void settle()
{
    QProcess::execute(QStringLiteral("sync"), {});
}

Timing curlRun(const QString &url, const QString &out)
{
    QFile::remove(out);
    settle();
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(QStringLiteral("curl"),
                                     {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), out, url});
    Timing r;
    r.seconds = rc == 0 ? t.nsecsElapsed() / 1e9 : -1;
    r.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    return r;
}

Timing oursRun(const QString &url, const QString &out)
{
    QFile::remove(out);
    settle();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    HttpDownloadManager m;
    int status = -1;
    bool failed = false;
    // A plain event loop, as the program's GUI thread runs it.
    QEventLoop loop;
    QObject::connect(&m, &HttpDownloadManager::signalReplyFinished, [&status, &loop](int s, qlonglong) {
        status = s;
        loop.quit();
    });
    QObject::connect(&m, &HttpDownloadManager::signalDownloadError, [&failed] { failed = true; });
    QList<QString> urls{url}, paths{out};
    QElapsedTimer t;
    t.start();
    m.startHttpFile(urls, paths);
    if (status < 0)
        loop.exec();
    Timing r;
    r.seconds = status == 200 && !failed ? t.nsecsElapsed() / 1e9 : -1;
    r.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString address = QStringLiteral("127.0.0.47");
    int rounds = 5;
    qint64 mib = 512;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--address"))
            address = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--rounds"))
            rounds = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--mib"))
            mib = args.at(i + 1).toLongLong();
    }

    TestAppDir appDir;
    if (!writeUnreachableDeployment(appDir.path()))
        return 1;
    QTemporaryDir served;
    const QString dir = QStringLiteral("record/20200315103025");
    const QString name = QStringLiteral("20200315_10_30_25_teacher.mp4");
    QDir().mkpath(served.filePath(dir));
    {
        QFile f(served.filePath(dir + QLatin1Char('/') + name));
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator gen(7);
        for (qint64 i = 0; i < mib; ++i) {
            gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            f.write(block);
        }
    }
    const QByteArray expected = fileHash(served.filePath(dir + QLatin1Char('/') + name));

    LocalServerProcess device;
    if (!device.start(QStringLiteral("device-simulator"),
                      {QStringLiteral("--root"), served.path(), QStringLiteral("--rtsp-port"), QStringLiteral("0")},
                      address)) {
        std::fprintf(stderr, "device stand-in did not start: %s\n", qPrintable(device.output()));
        return 2;
    }
    NetworkAccess::networkAccessManager = new QNetworkAccessManager();
    Settings().storeTrainingIP(address);
    const QString url = VideoApi::recordFileUrl(QStringLiteral("record"), QStringLiteral("20200315103025"), name);
    QDir().mkpath(appDir.filePath(QStringLiteral("20200315")));
    const QString out = appDir.filePath(QStringLiteral("20200315/SF20200315_10_30_25.mp4"));
    const QString curlOut = appDir.filePath(QStringLiteral("curl.mp4"));

    const double mb = double(mib) * 1048576.0 / 1e6;
    double bestCurl = 0, bestOurs = 0;
    std::printf("%-6s %-12s %10s %12s %10s\n", "round", "client", "seconds", "MB/s", "CPU s");
    for (int r = 1; r <= rounds; ++r) {
        // Each run starts with the other one's output checked and removed, so that
        // neither writes while the page cache holds the other's file.
        Timing c, o;
        bool same = true;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (r % 2 == 1)) {
                c = curlRun(url, curlOut);
                same = same && fileHash(curlOut) == expected;
                QFile::remove(curlOut);
            } else {
                o = oursRun(url, out);
                same = same && fileHash(out) == expected;
                QFile::remove(out);
            }
        }
        if (c.seconds <= 0 || o.seconds <= 0 || !same) {
            std::fprintf(stderr, "round %d failed (curl %.3f s, ours %.3f s)\n", r, c.seconds, o.seconds);
            return 1;
        }
        std::printf("%-6d %-12s %10.3f %12.1f %10.3f\n", r, "curl", c.seconds, mb / c.seconds, c.cpu);
        std::printf("%-6d %-12s %10.3f %12.1f %10.3f\n", r, "downloader", o.seconds, mb / o.seconds, o.cpu);
        bestCurl = std::max(bestCurl, mb / c.seconds);
        bestOurs = std::max(bestOurs, mb / o.seconds);
    }
    const double ratio = bestOurs / bestCurl;
    std::printf("\n%-20s %10.1f MB/s\n%-20s %10.1f MB/s\n%-20s %9.1f %%  (needs >= 90 %%)\n", "best curl", bestCurl,
                "best downloader", bestOurs, "downloader / curl", ratio * 100);
    return ratio >= 0.9 ? 0 : 1;
}
