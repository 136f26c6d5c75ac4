#include "DeviceSimulator.h"
#include "FfmpegStream.h"
#include "MediaFixture.h"
#include "PrintedOutput.h"
#include "TestSupport.h"
#include "VlcAudio.h"
#include "VlcCommon.h"
#include "VlcInstance.h"
#include "VlcMedia.h"
#include "VlcMediaPlayer.h"
#include "VlcWidgetVideo.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {} // namespace

// The player against the device stand-in: live streams through the FFmpeg back end,
// recorded files over HTTP through libvlc.
class TestVlcMediaPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveStreamsShowPictures_data();
    void liveStreamsShowPictures();
    void deadAddressesGiveError_data();
    void deadAddressesGiveError();
    void stopWhileConnectingReturnsAtOnce();
    void repeatedOpenAndStopIsClean();
    void fileLengthTimePauseSeekEndReplay();
    void repeatedFileOpenAndStopIsClean();
    void fileCutShortIsDamaged_data();
    void fileCutShortIsDamaged();
    void fileTimeFollowsPlayback_data();
    void fileTimeFollowsPlayback();
    void networkCachingDelaysLivePictures_data();
    void networkCachingDelaysLivePictures();
    void libvlcErrorsGoToTheLogAlone();
    void ffmpegLinesGoToTheLogAlone_data();
    void ffmpegLinesGoToTheLogAlone();
    // Last: the device stand-in goes away.
    void stoppedStreamGivesError();

private:
    struct Rig
    {
        std::unique_ptr<VlcWidgetVideo> widget;
        std::unique_ptr<VlcMediaPlayer> player;
        std::unique_ptr<VlcMedia> media;
    };
    Rig makeRig(const QString &url);
    QString fileUrl() const { return QStringLiteral("http://%1:9090/rec/six.mp4").arg(m_device->address()); }

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
    VlcInstance *m_instance = nullptr;
};

TestVlcMediaPlayer::Rig TestVlcMediaPlayer::makeRig(const QString &url)
{
    Rig r;
    r.widget.reset(new VlcWidgetVideo);
    r.widget->resize(480, 270);
    r.widget->show();
    r.player.reset(new VlcMediaPlayer(m_instance));
    r.widget->setMediaPlayer(r.player.get());
    r.media.reset(new VlcMedia(url, m_instance));
    return r;
}

void TestVlcMediaPlayer::initTestCase()
{
    m_dir.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    QString out;
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("files/rec"))));
    QVERIFY2(MediaFixture::writeTestFile(m_dir->filePath(QStringLiteral("files/rec/six.mp4")), 6, &out),
             qPrintable(out));
    // Recordings without a sound track (a channel without a microphone).
    QVERIFY2(MediaFixture::writeTestFile(m_dir->filePath(QStringLiteral("files/rec/mute6.mp4")), 6, &out, false),
             qPrintable(out));
    QVERIFY2(MediaFixture::writeTestFile(m_dir->filePath(QStringLiteral("files/rec/mute20.mp4")), 20, &out, false),
             qPrintable(out));
    // A recording cut off at a third of its bytes, its index (at the front) whole: it tells
    // 20 s and holds about 6.
    const QByteArray whole = readFile(m_dir->filePath(QStringLiteral("files/rec/mute20.mp4")));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("files/rec/cut20.mp4")), whole.left(whole.size() / 3)));
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_dir->filePath(QStringLiteral("files")), true), qPrintable(m_device->output()));
    m_instance = new VlcInstance(VlcCommon::args(), this);
    QVERIFY(m_instance->status());
}

void TestVlcMediaPlayer::cleanupTestCase()
{
    QVERIFY(waitUntil([] { return FfmpegStream::runningThreads() == 0; }, 3000));
}

void TestVlcMediaPlayer::liveStreamsShowPictures_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    QTest::newRow("film") << 554 << "/film";
    QTest::newRow("sd_stream0") << 1554 << "/sd_stream0";
    QTest::newRow("sd_stream1") << 2554 << "/sd_stream1";
    QTest::newRow("sd_stream3") << 4554 << "/sd_stream3";
}

void TestVlcMediaPlayer::liveStreamsShowPictures()
{
    QFETCH(int, port);
    QFETCH(QString, path);
    Rig r = makeRig(QStringLiteral("rtsp://%1:%2%3").arg(m_device->address()).arg(port).arg(path));
    QSignalSpy states(r.media.get(), &VlcMedia::stateChanged);
    QElapsedTimer t;
    t.start();
    r.player->open(r.media.get());
    QVERIFY2(waitUntil([&] { return MediaFixture::litShare(r.widget->currentFrame()) > 0.01; }, 3000),
             qPrintable(r.player->errorText()));
    qInfo("first picture after %lld ms", t.elapsed());
    QCOMPARE(r.player->state(), Vlc::Playing);
    QVERIFY(waitUntil([&] { return r.widget->framesPainted() >= 5; }, 3000));
    // Scaled to the widget at the stream's 16:9, never above the source size.
    QCOMPARE(r.widget->currentFrame().size(), QSize(320, 180));
    QVERIFY(!states.isEmpty());
    QCOMPARE(states.last().at(0).value<Vlc::State>(), Vlc::Playing);
    QElapsedTimer stopTime;
    stopTime.start();
    r.player->stop();
    QVERIFY2(stopTime.elapsed() < 300, qPrintable(QString::number(stopTime.elapsed())));
    QCOMPARE(r.player->state(), Vlc::Stopped);
    QVERIFY(r.widget->currentFrame().isNull());
}

void TestVlcMediaPlayer::deadAddressesGiveError_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("closed port")
        << QStringLiteral("rtsp://127.0.0.1:%1/film").arg(MediaFixture::closedPort(QStringLiteral("127.0.0.1")));
    QTest::newRow("unknown mount") << QStringLiteral("rtsp://%1:554/nothing").arg(DEVICE_ADDRESS);
}

void TestVlcMediaPlayer::deadAddressesGiveError()
{
    QFETCH(QString, url);
    url.replace(QStringLiteral(DEVICE_ADDRESS), m_device->address());
    Rig r = makeRig(url);
    QSignalSpy errors(r.player.get(), &VlcMediaPlayer::error);
    QElapsedTimer t;
    t.start();
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return r.media->state() == Vlc::Error; }, 3000));
    QVERIFY(t.elapsed() < 3000);
    QCOMPARE(errors.size(), 1);
    QVERIFY(!r.player->errorText().isEmpty());
    // It tries again after a while and fails again while nothing is there.
    QVERIFY(waitUntil([&] { return errors.size() >= 2; }, FfmpegStream::kReconnectMs + 3000));
    r.player->stop();
}

// A server that accepts the connection and never answers: stop() must not wait for it.
void TestVlcMediaPlayer::stopWhileConnectingReturnsAtOnce()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (silent.hasPendingConnections())
            held.emplace_back(silent.nextPendingConnection());
    });
    Rig r = makeRig(QStringLiteral("rtsp://127.0.0.1:%1/film").arg(silent.serverPort()));
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return !held.empty(); }, 3000));
    QCOMPARE(r.player->state(), Vlc::Opening);
    QElapsedTimer t;
    t.start();
    r.player->stop();
    r.player.reset();
    QVERIFY2(t.elapsed() < 300, qPrintable(QString::number(t.elapsed())));
    QVERIFY(waitUntil([] { return FfmpegStream::runningThreads() == 0; }, 2000));
}

void TestVlcMediaPlayer::repeatedOpenAndStopIsClean()
{
    const QString url = QStringLiteral("rtsp://%1:554/film").arg(m_device->address());
    Rig r = makeRig(url);
    for (int i = 0; i < 20; ++i) {
        r.player->open(r.media.get());
        if (i % 4 == 3) // now and then until a picture shows, else at once or shortly after
            // A device that is still closing the session before may refuse once (503): the
            // player reconnects after kReconnectMs.
            QVERIFY(waitUntil([&] { return !r.widget->currentFrame().isNull(); }, FfmpegStream::kReconnectMs + 3000));
        else
            QTest::qWait(i % 2 ? 30 : 0);
        r.player->stop();
    }
    QVERIFY(waitUntil([] { return FfmpegStream::runningThreads() == 0; }, 3000));
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return MediaFixture::litShare(r.widget->currentFrame()) > 0.01; }, 3000));
    r.player.reset(); // destroyed while playing
    QVERIFY(waitUntil([] { return FfmpegStream::runningThreads() == 0; }, 3000));
}

void TestVlcMediaPlayer::fileLengthTimePauseSeekEndReplay()
{
    Rig r = makeRig(fileUrl());
    QSignalSpy lengths(r.player.get(), &VlcMediaPlayer::lengthChanged);
    QSignalSpy ends(r.player.get(), &VlcMediaPlayer::end);
    QSignalSpy pauses(r.player.get(), &VlcMediaPlayer::paused);
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return !lengths.isEmpty(); }, 5000));
    QVERIFY2(qAbs(lengths.last().at(0).toInt() - 6000) < 200, qPrintable(lengths.last().at(0).toString()));
    QVERIFY(waitUntil([&] { return r.player->time() > 500; }, 4000));
    QVERIFY(MediaFixture::litShare(r.widget->currentFrame()) > 0.01);

    r.player->pause();
    QVERIFY(waitUntil([&] { return !pauses.isEmpty(); }, 2000));
    QTest::qWait(100);
    QCOMPARE(int(r.player->state()), int(Vlc::Paused));
    const int pausedAt = r.player->time();
    QTest::qWait(600);
    QVERIFY(qAbs(r.player->time() - pausedAt) < 100);
    r.player->resume();
    QVERIFY(waitUntil([&] { return r.player->time() > pausedAt + 300; }, 3000));

    r.player->setTime(4000);
    QVERIFY(waitUntil([&] { return r.player->time() >= 3500; }, 3000));
    QVERIFY2(r.player->time() < 4500, qPrintable(QString::number(r.player->time())));

    QVERIFY(waitUntil([&] { return !ends.isEmpty(); }, 5000));
    QCOMPARE(r.player->state(), Vlc::Ended);
    // Played again from the start.
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return r.player->state() == Vlc::Playing; }, 3000));
    QTest::qWait(300);
    QVERIFY2(r.player->time() < 2000, qPrintable(QString::number(r.player->time())));
    QCOMPARE(r.player->state(), Vlc::Playing);
    r.player->stop();
    QVERIFY(waitUntil([&] { return r.player->state() == Vlc::Stopped; }, 3000));
}

// A file that breaks off well before the length its index tells is damaged: an error, not
// an end; a whole file ends.
void TestVlcMediaPlayer::fileCutShortIsDamaged_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("whole") << "mute6.mp4" << false;
    QTest::newRow("cut at a third") << "cut20.mp4" << true;
}

void TestVlcMediaPlayer::fileCutShortIsDamaged()
{
    QFETCH(QString, file);
    QFETCH(bool, damaged);
    Rig r = makeRig(QStringLiteral("http://%1:9090/rec/%2").arg(m_device->address(), file));
    QSignalSpy ends(r.player.get(), &VlcMediaPlayer::end);
    QSignalSpy errors(r.player.get(), &VlcMediaPlayer::error);
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return !ends.isEmpty() || !errors.isEmpty(); }, 20000));
    QVERIFY(MediaFixture::litShare(r.player->lastFrame()) > 0.01 || damaged);
    QCOMPARE(errors.size(), damaged ? 1 : 0);
    QCOMPARE(ends.size(), damaged ? 0 : 1);
    QCOMPARE(r.player->isDamaged(), damaged);
    QCOMPARE(r.player->state(), damaged ? Vlc::Error : Vlc::Ended);
    if (damaged)
        QVERIFY2(r.player->time() > 2000 && r.player->time() < 15000, qPrintable(r.player->errorText()));
    r.player->stop();
}

void TestVlcMediaPlayer::repeatedFileOpenAndStopIsClean()
{
    Rig r = makeRig(fileUrl());
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        r.player->open(r.media.get());
        if (i % 5 == 4)
            QVERIFY(waitUntil([&] { return r.player->time() > 0; }, 4000));
        else
            QTest::qWait(i % 2 ? 40 : 0);
        r.player->stop();
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    }
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return r.player->time() > 200; }, 4000));
    QCOMPARE(r.player->state(), Vlc::Playing);
}

// The time a recording reports follows its pictures to the end, with and without a sound
// track, from the start and after a seek into its last seconds; the pictures keep their size.
void TestVlcMediaPlayer::fileTimeFollowsPlayback_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("from");
    QTest::newRow("picture and sound") << "six.mp4" << 0;
    QTest::newRow("picture only, short") << "mute6.mp4" << 0;
    QTest::newRow("picture only, last seconds") << "mute20.mp4" << 14000;
}

void TestVlcMediaPlayer::fileTimeFollowsPlayback()
{
    QFETCH(QString, file);
    QFETCH(int, from);
    Rig r = makeRig(QStringLiteral("http://%1:9090/rec/%2").arg(m_device->address(), file));
    QSignalSpy times(r.player.get(), &VlcMediaPlayer::timeChanged);
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return r.player->state() == Vlc::Playing && r.player->length() > 0; }, 5000));
    if (from > 0) {
        r.player->setTime(from);
        QVERIFY(waitUntil([&] { return r.player->time() >= from - 500; }, 3000));
    }
    const int start = r.player->time();
    const quint64 painted = r.widget->framesPainted();
    QElapsedTimer played;
    played.start();
    QVERIFY2(waitUntil([&] { return r.player->time() >= start + 2500; }, 4500),
             qPrintable(QStringLiteral("time %1 ms after %2 ms of playing from %3, %4 pictures painted")
                            .arg(r.player->time())
                            .arg(played.elapsed())
                            .arg(start)
                            .arg(r.widget->framesPainted() - painted)));
    QVERIFY(times.size() >= 5);
    // The picture has the file's size, not that of the decoder's aligned buffer.
    QCOMPARE(r.widget->currentFrame().size(), QSize(320, 180));
    r.player->stop();
}

// libVLC's errors about a recording it cannot open reach the daily log, its address without the
// query, and never the process's error output.
void TestVlcMediaPlayer::libvlcErrorsGoToTheLogAlone()
{
    const int logStart = appLog(m_dir->path()).size();
    PrintedOutput printed;
    QVERIFY(printed.begin());
    Rig r = makeRig(QStringLiteral("http://%1:9090/rec/absent.mp4?key=q5Secret").arg(m_device->address()));
    r.player->open(r.media.get());
    const bool logged = waitUntil([&] { return appLog(m_dir->path()).mid(logStart).contains("libvlc "); }, 10000);
    r.player->stop();
    printed.end();
    const QByteArray log = appLog(m_dir->path()).mid(logStart);
    QVERIFY2(logged, log.right(2000).constData());
    QVERIFY2(!log.contains("q5Secret"), log.right(2000).constData());
    const QString shown = printed.holding({QStringLiteral("libvlc ")});
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
}

// FFmpeg's complaints about what the stream player is given reach the daily log as "ffmpeg "
// lines and never the process's error output, though no recording engine was made: the stream
// player sends them there itself.
void TestVlcMediaPlayer::ffmpegLinesGoToTheLogAlone_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("unknown mount") << "rtsp://%1:554/nothing";
    QTest::newRow("file cut short") << "http://%1:9090/rec/cut20.mp4";
}

void TestVlcMediaPlayer::ffmpegLinesGoToTheLogAlone()
{
    QFETCH(QString, url);
    const int logStart = appLog(m_dir->path()).size();
    PrintedOutput printed;
    QVERIFY(printed.begin());
    FfmpegStream stream;
    stream.start(url.arg(m_device->address()));
    const bool logged =
        waitUntil([&] { return appLog(m_dir->path()).mid(logStart).contains("ffmpeg "); }, kWorkTimeoutMs);
    stream.stop();
    QVERIFY(waitUntil([] { return FfmpegStream::runningThreads() == 0; }, kWorkTimeoutMs));
    printed.end();
    const QByteArray log = appLog(m_dir->path()).mid(logStart);
    QVERIFY2(logged, log.right(2000).constData());
    const QString shown = printed.holding({QStringLiteral("@ 0x"), QStringLiteral("ffmpeg ")});
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
}

// The device goes away while its stream plays: the player reports Error within a bounded time.
void TestVlcMediaPlayer::stoppedStreamGivesError()
{
    Rig r = makeRig(QStringLiteral("rtsp://%1:554/film").arg(m_device->address()));
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return !r.widget->currentFrame().isNull(); }, 3000));
    QElapsedTimer t;
    t.start();
    const_cast<LocalServerProcess &>(m_device->control()).stop();
    QVERIFY(waitUntil([&] { return r.media->state() == Vlc::Error; }, 5000));
    qInfo("error %lld ms after the device went", t.elapsed());
    r.player->stop();
}

// The media option ":network-caching=<ms>" (the live tile passes the setting PlayDelay)
// holds each live picture that long after it arrived: the delay from the moment the
// device took a picture to the moment it is shown grows by it. A bad value counts as none.
void TestVlcMediaPlayer::networkCachingDelaysLivePictures_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("extraMs");
    QTest::newRow("no option") << QString() << 0;
    QTest::newRow("1000 ms") << ":network-caching=1000" << 1000;
    QTest::newRow("not a number") << ":network-caching=soon" << 0;
}

void TestVlcMediaPlayer::networkCachingDelaysLivePictures()
{
    QFETCH(QString, option);
    QFETCH(int, extraMs);
    Rig r = makeRig(QStringLiteral("rtsp://%1:1554/sd_stream0").arg(m_device->address()));
    if (!option.isEmpty())
        r.media->setOption(option);
    std::vector<double> delays;
    connect(r.player.get(), &VlcMediaPlayer::frameShown, this, [&] {
        if (r.player->frameSourceTimeUs() > 0)
            delays.push_back(double(QDateTime::currentMSecsSinceEpoch() * 1000 - r.player->frameSourceTimeUs()) / 1000);
    });
    QElapsedTimer t;
    t.start();
    r.player->open(r.media.get());
    QVERIFY(waitUntil([&] { return !r.widget->currentFrame().isNull(); }, extraMs + 3000));
    qInfo("first picture after %lld ms", t.elapsed());
    // The sender tells the time of its pictures in its reports, every few seconds.
    QVERIFY(waitUntil([&] { return delays.size() >= 20; }, 12000));
    std::sort(delays.begin(), delays.end());
    const double median = delays[delays.size() / 2];
    qInfo("median delay %.0f ms over %zu pictures", median, delays.size());
    QVERIFY2(median >= extraMs && median < extraMs + 400, qPrintable(QString::number(median)));
    r.player->stop();
}

QTEST_MAIN(TestVlcMediaPlayer)
#include "test_vlcmediaplayer.moc"
