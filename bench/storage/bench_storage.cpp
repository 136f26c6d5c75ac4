// Upload and download of a large object against tools/object-storage: our client
// against the curl command line sending the same signed requests, in one run;
// then the resumable upload (100 MiB parts, 3 threads) with its memory above idle.
//
//   bench_storage [--size-mib 256] [--rounds 3] [--dir FOLDER]

#include "ApiOssCppServer.h"
#include "OssEndpoint.h"
#include "OssSigner.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
const char *kKeyId = "BRASKOLOCALKEY01";
const char *kSecret = "BraskoLocalSecret0123456789abc";

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool runCurl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        fprintf(stderr, "curl failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

QStringList signedHeaders(const QByteArray &verb, const QString &bucket, const QString &key, bool upload)
{
    const QByteArray date = OssSigner::httpDate();
    OssSigner::Headers headers{{"Date", date}};
    if (upload)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    const OssSigner signer(QString::fromLatin1(kKeyId), QString::fromLatin1(kSecret));
    QStringList args;
    for (const auto &h : headers)
        args << QStringLiteral("-H") << QString::fromLatin1(h.first + ": " + h.second);
    args << QStringLiteral("-H")
         << QStringLiteral("Authorization: ") +
                QString::fromLatin1(signer.authorization(verb, headers, bucket, key, QByteArray()));
    if (upload)
        args << QStringLiteral("-H") << QStringLiteral("Content-Disposition: attachment") << QStringLiteral("-H")
             << QStringLiteral("Expect:");
    return args;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    qint64 sizeMiB = 256;
    int rounds = 3;
    QString base;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--size-mib"))
            sizeMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--dir"))
            base = args[i + 1];
    }
    QTemporaryDir work(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_storage-XXXXXX")
                                      : base + QStringLiteral("/bench_storage-XXXXXX"));
    TestAppDir appDir;
    // The other services: none.
    if (!writeUnreachableDeployment(appDir.path()))
        return 1;
    const QString store = work.filePath(QStringLiteral("store"));
    QDir().mkpath(store);
    LocalServerProcess server;
    if (!server.start(QStringLiteral("object-storage"), {"--root", store})) {
        fprintf(stderr, "object-storage did not start: %s\n", qPrintable(server.output()));
        return 1;
    }
    {
        QSettings ini(appDir.filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Deployment/OssEndpoint"), server.baseUrl());
    }

    const qint64 size = sizeMiB << 20;
    const QString source = work.filePath(QStringLiteral("source.bin"));
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(4 << 20, Qt::Uninitialized);
        QRandomGenerator gen(1234);
        for (qint64 done = 0; done < size; done += chunk.size()) {
            gen.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            f.write(chunk.constData(), qMin<qint64>(chunk.size(), size - done));
        }
    }

    const OssEndpoint endpoint = OssEndpoint::parse(server.baseUrl());
    std::vector<double> oursUp, curlUp, oursDown, curlDown;
    ApiOssCppServer oss;
    auto mbps = [size](qint64 ms) { return ms > 0 ? double(size) / (1 << 20) / (double(ms) / 1000.0) : 0.0; };
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        const QString keyOurs = QStringLiteral("bench/ours.bin");
        const QString keyCurl = QStringLiteral("bench/curl.bin");
        t.start();
        if (!oss.UpLoadFileToOSS(source, keyOurs, QStringLiteral("brasko")))
            return 1;
        oursUp.push_back(mbps(t.elapsed()));

        QStringList up = signedHeaders("PUT", QStringLiteral("brasko"), keyCurl, true);
        up << QStringLiteral("-sS") << QStringLiteral("-f") << QStringLiteral("-o") << QStringLiteral("/dev/null")
           << QStringLiteral("-T") << source << QString::fromLatin1(endpoint.url(QStringLiteral("brasko"), keyCurl));
        t.start();
        if (!runCurl(up))
            return 1;
        curlUp.push_back(mbps(t.elapsed()));

        const QString outOurs = work.filePath(QStringLiteral("down-ours.bin"));
        t.start();
        if (!oss.GetObjectToFile(outOurs, keyOurs))
            return 1;
        oursDown.push_back(mbps(t.elapsed()));

        const QString outCurl = work.filePath(QStringLiteral("down-curl.bin"));
        QStringList down = signedHeaders("GET", QStringLiteral("brasko"), keyCurl, false);
        down << QStringLiteral("-sS") << QStringLiteral("-f") << QStringLiteral("-o") << outCurl
             << QString::fromLatin1(endpoint.url(QStringLiteral("brasko"), keyCurl));
        t.start();
        if (!runCurl(down))
            return 1;
        curlDown.push_back(mbps(t.elapsed()));
        if (QFileInfo(outOurs).size() != size || QFileInfo(outCurl).size() != size) {
            fprintf(stderr, "downloaded sizes differ\n");
            return 1;
        }
    }

    // Resumable upload: 100 MiB parts, 3 threads; memory sampled while it runs.
    ApiOssCppServer::setResumablePartSize(104857600);
    const qint64 idle = residentBytes();
    std::atomic<bool> running{true};
    std::atomic<qint64> peak{idle};
    std::thread sampler([&] {
        while (running) {
            peak = std::max<qint64>(peak, residentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    QElapsedTimer t;
    t.start();
    const bool resumableOk =
        oss.ResumableUploadObject(source, QStringLiteral("bench/resumable.bin"), QStringLiteral("brasko"));
    const qint64 resumableMs = t.elapsed();
    running = false;
    sampler.join();
    if (!resumableOk)
        return 1;

    const double upRatio = median(oursUp) / median(curlUp);
    const double downRatio = median(oursDown) / median(curlDown);
    const double extraMiB = double(peak - idle) / (1 << 20);
    printf("\nObject of %lld MiB, %d rounds (median MiB/s)\n", sizeMiB, rounds);
    printf("| transfer | our client | curl | ours / curl | target |\n|---|---|---|---|---|\n");
    printf("| upload (PUT) | %.0f | %.0f | %.0f %% | >= 90 %% %s |\n", median(oursUp), median(curlUp), upRatio * 100,
           upRatio >= 0.9 ? "ok" : "MISSED");
    printf("| download (GET to file) | %.0f | %.0f | %.0f %% | >= 90 %% %s |\n", median(oursDown), median(curlDown),
           downRatio * 100, downRatio >= 0.9 ? "ok" : "MISSED");
    printf("| resumable upload, 100 MiB parts, 3 threads | %.0f | - | - | memory above idle %.1f MiB (< 64 MiB %s) |\n",
           mbps(resumableMs), extraMiB, extraMiB < 64 ? "ok" : "MISSED");
    return (upRatio >= 0.9 && downRatio >= 0.9 && extraMiB < 64) ? 0 : 2;
}
