// A take ended by SIGKILL at random moments (and by another thread calling exit()): the file
// plays up to within two seconds of the end, its pictures showing the screen as it was at
// their times, without a gap; the recovery at the next start rewrites it as an ordinary MP4
// with every picture and all the sound, which the probe reads like any finished take, its
// sound starting as a finished take's does.
#include "GetVideoInfoThread.h"
#include "SyncAnalysis.h"
#include "TakeRecovery.h"
#include "TakeSupport.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
const double kFrame = 1.0 / 15;
// The samples the AAC encoder puts before the sound.
const int kPriming = 1024;

// The time of a file's first sound packet, in samples; INT64_MIN without sound.
qint64 firstSoundTime(const QString &path)
{
    AVFormatContext *ctx = nullptr;
    qint64 pts = std::numeric_limits<qint64>::min();
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return pts;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        const int audio = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        AVPacket *packet = av_packet_alloc();
        while (audio >= 0 && av_read_frame(ctx, packet) >= 0) {
            const bool found = packet->stream_index == audio;
            if (found)
                pts = av_rescale_q(packet->pts, ctx->streams[audio]->time_base,
                                   AVRational{1, ctx->streams[audio]->codecpar->sample_rate});
            av_packet_unref(packet);
            if (found)
                break;
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&ctx);
    return pts;
}

struct Ending
{
    bool kill = true; // else exit() from another thread
    int afterMs = 0;  // after the take's clock started
};
} // namespace

class TestCaptureKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void unfinishedTakesPlayAndRecover();

private:
    void checkTake(const Ending &ending, const QString &path);

    TestAppDir m_appDir;
    QTemporaryDir m_dir;
    QList<QProcess *> m_listeners;
};

void TestCaptureKill::initTestCase()
{
    const QString missing = missingTestServers();
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QVERIFY(writeUnreachableDeployment(m_appDir.path()));
    m_listeners = listenToMonitors({QStringLiteral("mic.monitor"), QStringLiteral("spk.monitor")}, this);
    QVERIFY(!m_listeners.isEmpty());
}

void TestCaptureKill::cleanupTestCase()
{
    endProcesses(m_listeners);
}

void TestCaptureKill::unfinishedTakesPlayAndRecover()
{
    // Ten takes killed at random moments, three of them in the first second, and two ended
    // by exit() from another thread.
    const quint32 seed = QRandomGenerator::global()->generate();
    qDebug() << "seed" << seed;
    QRandomGenerator random(seed);
    QList<Ending> endings;
    for (int i = 0; i < 10; ++i)
        endings << Ending{true, i < 3 ? int(random.bounded(1000)) : 1000 + int(random.bounded(4000))};
    endings << Ending{false, 1500 + int(random.bounded(2000))} << Ending{false, 3000 + int(random.bounded(2000))};
    for (int i = 0; i < endings.size(); ++i) {
        const QString path = m_dir.filePath(QStringLiteral("take%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
        checkTake(endings[i], path);
        if (QTest::currentTestFailed())
            return;
    }
    // Nothing of the takes is left unfinished.
    QCOMPARE(TakeRecovery::interruptedTakes(m_dir.path()), QStringList());
}

void TestCaptureKill::checkTake(const Ending &ending, const QString &path)
{
    QProcess driver;
    QStringList args{path};
    if (!ending.kill)
        args << QString::number(ending.afterMs);
    const QList<qint64> clock = startTakeDriver(&driver, QStringLiteral(TAKE_DRIVER), m_appDir.path(), args);
    QCOMPARE(clock.size(), 3);
    const qint64 start = clock[0], base = clock[1];
    const double painting = double(clock[2] - start) / 1000;
    qint64 endedAt = 0;
    if (ending.kill) {
        QTest::qWait(int(qMax<qint64>(0, start + ending.afterMs - QDateTime::currentMSecsSinceEpoch())));
        endedAt = QDateTime::currentMSecsSinceEpoch();
        ::kill(pid_t(driver.processId()), SIGKILL);
        QVERIFY(driver.waitForFinished(10000));
    } else {
        QVERIFY(driver.waitForFinished(20000));
        endedAt = QDateTime::currentMSecsSinceEpoch();
    }
    const double lasted = double(endedAt - start) / 1000;
    const QString what = QStringLiteral("%1 after %2 s").arg(ending.kill ? "SIGKILL" : "exit()").arg(lasted);

    // The file plays: every picture from time 0 on, one a frame, and the sound, up to
    // within two seconds of the end.
    const SyncAnalysis a = SyncAnalysis::read(path);
    QVERIFY2(a.probe.opened, qPrintable(what));
    QCOMPARE(a.probe.decodeErrors, 0);
    const int frames = a.probe.frameTimes.size();
    qDebug().noquote() << what
                       << QStringLiteral(": %1 frames, picture %2 s, sound %3 s, late %4 s")
                              .arg(frames)
                              .arg(a.videoSeconds)
                              .arg(a.audioSeconds)
                              .arg(lasted - qMin(a.videoSeconds, a.audioSeconds));
    QVERIFY2(a.videoSeconds >= lasted - 2 && a.audioSeconds >= lasted - 2, qPrintable(what));
    for (int i = 0; i < frames; ++i)
        QVERIFY2(std::fabs(a.probe.frameTimes[i] - i * kFrame) < 0.001,
                 qPrintable(what + QStringLiteral(": frame %1 at %2 s").arg(i).arg(a.probe.frameTimes[i])));
    if (frames > 0)
        QVERIFY2(std::fabs(a.videoSeconds - a.audioSeconds) < 0.6, qPrintable(what));
    // Each picture shows the screen of its time, never a later one: nothing is missing in
    // between. (The driver's window may paint late on a busy machine; it paints again only
    // once the driver's start has returned.)
    double lastShown = -1;
    for (int i = 0; i < frames; ++i) {
        if (a.shown[i] < 0)
            continue;
        const double shownAt = double(a.shown[i] + base - start) / 1000;
        QVERIFY2(shownAt >= lastShown, qPrintable(QStringLiteral("picture %1; ").arg(i) + what));
        lastShown = shownAt;
        const double stale = qMax(2.0, painting + 1.0 - a.probe.frameTimes[i]);
        QVERIFY2(shownAt <= a.probe.frameTimes[i] + kFrame && shownAt >= a.probe.frameTimes[i] - stale,
                 qPrintable(
                     QStringLiteral("picture %1 at %2 s shows %3 s; ").arg(i).arg(a.probe.frameTimes[i]).arg(shownAt) +
                     what));
    }

    // The next start finds the take unfinished and rewrites it as an ordinary MP4 (a take
    // without a picture is removed).
    QVERIFY(QFile::exists(TakeRecovery::partialPath(path)));
    QVERIFY(TakeRecovery::interruptedTakes(m_dir.path()).contains(path));
    const qint64 unfinishedSound = firstSoundTime(path);
    QCOMPARE(TakeRecovery::recover(path), frames > 0);
    QVERIFY(!QFile::exists(TakeRecovery::partialPath(path)));
    QCOMPARE(QFile::exists(path), frames > 0);
    if (frames == 0)
        return;
    const MediaProbe p = MediaProbe::read(path, true);
    QVERIFY(p.opened);
    QCOMPARE(p.videoCodec, QStringLiteral("h264"));
    QCOMPARE(p.width, 1920);
    QCOMPARE(p.height, 1080);
    QCOMPARE(p.timeBaseDen, 15);
    QCOMPARE(p.frameRate, 15.0);
    QCOMPARE(p.audioCodec, QStringLiteral("aac"));
    QCOMPARE(p.sampleRate, 44100);
    QCOMPARE(p.videoFrames, frames);
    // Its sound starts like a normally finished take's: the encoder's priming samples, at
    // the start of the unfinished file's sound, are skipped.
    // The priming lies before time 0, where the edit list skips it.
    if (unfinishedSound != std::numeric_limits<qint64>::min()) {
        QCOMPARE(unfinishedSound, qint64(0));
        QCOMPARE(firstSoundTime(path), qint64(-kPriming));
    }
    // (A frame cut off at the end of the unfinished file may still be read in full.)
    const QString sizes = QStringLiteral("%1 samples, unfinished %2; ").arg(p.mono.size()).arg(a.probe.mono.size());
    QVERIFY2(p.mono.size() >= a.probe.mono.size() - kPriming && p.mono.size() <= a.probe.mono.size(),
             qPrintable(sizes + what));
    QVERIFY2(std::fabs(p.audioStart - a.probe.audioStart) < 0.001, qPrintable(what));
    float apart = 0;
    for (int i = 0; i + kPriming < a.probe.mono.size() && i < p.mono.size(); ++i)
        apart = qMax(apart, std::fabs(p.mono[i] - a.probe.mono[i + kPriming]));
    QVERIFY2(apart < 1e-4f, qPrintable(QString::number(apart) + QLatin1Char(' ') + what));
    // The probe takes it like any finished take: a thumbnail and its length.
    GetVideoInfoThread probe;
    UploadRecordInfo info;
    info.videoPath = path;
    probe.setRecordInfo(info);
    QSignalSpy done(&probe, &GetVideoInfoThread::sig_getVideoInfoOK);
    probe.start();
    QVERIFY(probe.wait(20000));
    QCOMPARE(done.count(), 1);
    const UploadRecordInfo probed = done.first().first().value<UploadRecordInfo>();
    QCOMPARE(probed.videoTime, QString::number(qint64(p.videoSeconds)));
    QVERIFY(!probed.imagePath.isEmpty() && QFile::exists(probed.imagePath));
}

QTEST_GUILESS_MAIN(TestCaptureKill)
#include "test_capturekill.moc"
