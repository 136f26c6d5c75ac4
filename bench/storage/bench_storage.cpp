// Upload and download of a large object against tools/object-storage: our client
// against the curl command line sending the same signed requests, in one run;
// then the resumable upload (100 MiB parts, 3 threads) with its memory above idle.
// The second transfer of a round finds the disk and the server warmer than the first, so the
// clients take turns going first (rounds are made even) and each order is reported; the
// targets are judged on both orders together.
//
//   bench_storage [--size-mib 256] [--rounds 4] [--dir FOLDER]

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
#include <functional>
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
    if (v.empty())
        return 0;
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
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
    int rounds = 4;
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
    rounds = std::max(2, rounds + rounds % 2);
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
    // Speeds in MiB/s by order: [0] our client first, [1] curl first.
    std::vector<double> oursUp[2], curlUp[2], oursDown[2], curlDown[2];
    ApiOssCppServer oss;
    auto mbps = [size](qint64 ms) { return ms > 0 ? double(size) / (1 << 20) / (double(ms) / 1000.0) : 0.0; };
    const QString keyOurs = QStringLiteral("bench/ours.bin");
    const QString keyCurl = QStringLiteral("bench/curl.bin");
    const QString outOurs = work.filePath(QStringLiteral("down-ours.bin"));
    const QString outCurl = work.filePath(QStringLiteral("down-curl.bin"));
    const std::function<bool()> oursUpload = [&] {
        return oss.UpLoadFileToOSS(source, keyOurs, QStringLiteral("brasko"));
    };
    const std::function<bool()> curlUpload = [&] {
        QStringList up = signedHeaders("PUT", QStringLiteral("brasko"), keyCurl, true);
        up << QStringLiteral("-sS") << QStringLiteral("-f") << QStringLiteral("-o") << QStringLiteral("/dev/null")
           << QStringLiteral("-T") << source << QString::fromLatin1(endpoint.url(QStringLiteral("brasko"), keyCurl));
        return runCurl(up);
    };
    const std::function<bool()> oursDownload = [&] { return oss.GetObjectToFile(outOurs, keyOurs); };
    const std::function<bool()> curlDownload = [&] {
        QStringList down = signedHeaders("GET", QStringLiteral("brasko"), keyCurl, false);
        down << QStringLiteral("-sS") << QStringLiteral("-f") << QStringLiteral("-o") << outCurl
             << QString::fromLatin1(endpoint.url(QStringLiteral("brasko"), keyCurl));
        return runCurl(down);
    };
    // A transfer's speed into `into`; false when it failed.
    auto timed = [&](const std::function<bool()> &transfer, std::vector<double> *into) {
        QElapsedTimer t;
        t.start();
        const bool ok = transfer();
        into->push_back(mbps(t.elapsed()));
        return ok;
    };
    // Both clients' transfers in the round's order.
    auto inTurn = [&](int order, const std::function<bool()> &ours, const std::function<bool()> &curl,
                      std::vector<double> oursInto[2], std::vector<double> curlInto[2]) {
        return order == 0 ? timed(ours, &oursInto[0]) && timed(curl, &curlInto[0])
                          : timed(curl, &curlInto[1]) && timed(ours, &oursInto[1]);
    };
    for (int r = 0; r < rounds; ++r) {
        const int order = r % 2;
        if (!inTurn(order, oursUpload, curlUpload, oursUp, curlUp) ||
            !inTurn(order, oursDownload, curlDownload, oursDown, curlDown))
            return 1;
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

    auto both = [](const std::vector<double> v[2]) {
        std::vector<double> all(v[0]);
        all.insert(all.end(), v[1].begin(), v[1].end());
        return all;
    };
    const double upRatio = median(both(oursUp)) / median(both(curlUp));
    const double downRatio = median(both(oursDown)) / median(both(curlDown));
    const double extraMiB = double(peak - idle) / (1 << 20);
    printf("\nObject of %lld MiB, %d rounds, the clients taking turns going first (median MiB/s)\n", sizeMiB, rounds);
    printf("| transfer | first | our client | curl | ours / curl | target |\n|---|---|---|---|---|---|\n");
    const char *orders[2] = {"our client", "curl"};
    for (int order = 0; order < 2; ++order)
        printf("| upload (PUT) | %s | %.0f | %.0f | %.0f %% | |\n", orders[order], median(oursUp[order]),
               median(curlUp[order]), median(oursUp[order]) / median(curlUp[order]) * 100);
    printf("| upload (PUT) | both | %.0f | %.0f | %.0f %% | >= 90 %% %s |\n", median(both(oursUp)),
           median(both(curlUp)), upRatio * 100, upRatio >= 0.9 ? "ok" : "MISSED");
    for (int order = 0; order < 2; ++order)
        printf("| download (GET to file) | %s | %.0f | %.0f | %.0f %% | |\n", orders[order], median(oursDown[order]),
               median(curlDown[order]), median(oursDown[order]) / median(curlDown[order]) * 100);
    printf("| download (GET to file) | both | %.0f | %.0f | %.0f %% | >= 90 %% %s |\n", median(both(oursDown)),
           median(both(curlDown)), downRatio * 100, downRatio >= 0.9 ? "ok" : "MISSED");
    printf("| resumable upload, 100 MiB parts, 3 threads | - | %.0f | - | - | memory above idle %.1f MiB (< 64 MiB %s) "
           "|\n",
           mbps(resumableMs), extraMiB, extraMiB < 64 ? "ok" : "MISSED");
    return (upRatio >= 0.9 && downRatio >= 0.9 && extraMiB < 64) ? 0 : 2;
}
