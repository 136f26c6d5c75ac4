#include "AppResources.h"
#include "DeviceSimulator.h"
#include "MediaFixture.h"
#include "MediaThread.h"
#include "SinkListener.h"
#include "StallingHttpServer.h"
#include "TestSupport.h"
#include "VideoWidget.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The FFmpeg stream player where a real network differs from a quick local server: a file
// whose server stalls or goes away halfway (a server of the test's own), a live stream of
// the device stand-in paused and resumed, and a live backlog.
class TestStreamNetwork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void stalledServerPlaysOn();
    void vanishedServerSaysSoUntilReplayed_data();
    void vanishedServerSaysSoUntilReplayed();
    void liveResumesAtLiveAfterPause();
    void liveBacklogIsCaughtUp();

private:
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
    QByteArray m_noisy; // 20 s with a tone; its first megabyte ends at about its 4th second
    QByteArray m_quick; // 4 s at 50 pictures a second (fewer than a live queue holds), no sound
    SinkListener m_sink;
};

namespace {

constexpr qint64 kMegabyte = 1 << 20;
// The tone of the file with sound: none that the other media tests play meanwhile.
constexpr int kToneHz = 2311;
// Its amplitude: a sine of 1/8.
constexpr double kToneLevel = 0.125;
// "Within 2 s of live".
constexpr qint64 kLiveMs = 2000;

// How far (ms) behind the wall clock the device stand-in's film picture is: the stand-in
// writes the time it made the picture into 32 cells in two rows of 16 across its top (24
// bits of 10 ms steps modulo 2^24, then 8 check bits, white for 1). -1 when the picture
// holds no readable time.
qint64 lagBehindWallClock(const QImage &picture)
{
    if (picture.width() < 16 || picture.height() < 16)
        return -1;
    const int cellW = picture.width() / 16;
    const int cellH = picture.height() / 16;
    quint32 code = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const QRgb pixel = picture.pixel((bit % 16) * cellW + cellW / 2, (bit / 16) * cellH + cellH / 2);
        code = code << 1 | (qGray(pixel) > 128 ? 1u : 0u);
    }
    const quint32 units = code >> 8;
    if (((units ^ (units >> 8) ^ (units >> 16) ^ 0x5A) & 0xFF) != (code & 0xFF))
        return -1;
    const quint32 now = quint32(QDateTime::currentMSecsSinceEpoch() / 10) & 0xFFFFFF;
    return qint64((now - units) & 0xFFFFFF) * 10;
}

QByteArray writeAndRead(const QString &path, const MediaFixture::TestFile &file, QString *output)
{
    return MediaFixture::writeTestFile(path, file, output) ? readFile(path) : QByteArray();
}

} // namespace

void TestStreamNetwork::initTestCase()
{
    AppResources::initResources();
    m_dir.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    MediaFixture::TestFile noisy{20, true, false, kToneHz, QStringLiteral("320x180"), 25};
    noisy.noise = 30;
    QString out;
    m_noisy = writeAndRead(m_dir->filePath(QStringLiteral("noisy.mp4")), noisy, &out);
    QVERIFY2(m_noisy.size() > 4 * kMegabyte, qPrintable(out));
    m_quick = writeAndRead(m_dir->filePath(QStringLiteral("quick.mp4")),
                           {4, false, false, 0, QStringLiteral("160x90"), 50}, &out);
    QVERIFY2(!m_quick.isEmpty(), qPrintable(out));
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(QString(), true), qPrintable(m_device->output()));
    QString why;
    QVERIFY2(m_sink.start(&why), qPrintable(why));
}

void TestStreamNetwork::cleanupTestCase()
{
    QVERIFY(waitUntil([] { return MediaThread::running() == 0; }, 3000));
}

// The server stops sending for 8 s after the file's first megabyte: the player waits for it
// without an error, and the picture and the sound go on once the data come again (a 1 s
// socket time-out once ended the reading for good).
void TestStreamNetwork::stalledServerPlaysOn()
{
    StallingHttpServer server(m_noisy);
    server.stallOnceAt(kMegabyte, 8000);
    QVERIFY(server.start());
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, server.url(QStringLiteral("noisy.mp4")), false));
    QStringList texts;
    const auto noteText = [&] {
        if (!w.message().isEmpty())
            texts << w.message();
    };
    QVERIFY(waitUntil(
        [&] {
            noteText();
            return server.stallEnded();
        },
        15000));
    const double resumedAt = w.position();
    QVERIFY2(resumedAt < 5, qPrintable(QString::number(resumedAt))); // the stall held it
    QVERIFY2(waitUntil(
                 [&] {
                     noteText();
                     return w.position() > resumedAt + 3;
                 },
                 8000),
             qPrintable(QStringLiteral("at %1 s, from %2 s").arg(w.position()).arg(resumedAt)));
    QVERIFY2(texts.isEmpty(), qPrintable(texts.join(QLatin1Char(','))));
    QVERIFY(MediaFixture::litShare(w.currentFrame()) > 0.01);
    QVERIFY2(waitUntil([&] { return m_sink.level(kToneHz, 300) > kToneLevel / 2; }, 2000),
             qPrintable(QString::number(m_sink.level(kToneHz, 300))));
    w.stop();
}

// The server goes away after the file's first megabyte: "Hard loading..." shows instead of
// the picture and stays (the pictures still queued once hid it), and the sound stops. Once
// the server is back the play button replays, or a seek plays from its target, with sound.
void TestStreamNetwork::vanishedServerSaysSoUntilReplayed_data()
{
    QTest::addColumn<int>("seekTo"); // -1: the play button
    QTest::newRow("play button") << -1;
    QTest::newRow("seek") << 12;
}

void TestStreamNetwork::vanishedServerSaysSoUntilReplayed()
{
    QFETCH(int, seekTo);
    StallingHttpServer server(m_noisy);
    server.goAwayAt(kMegabyte);
    QVERIFY(server.start());
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, server.url(QStringLiteral("noisy.mp4")), false));
    QVERIFY(waitUntil([&] { return server.isGone(); }, 10000));
    const QString hardLoading = QStringLiteral("Hard loading...");
    QVERIFY2(waitUntil([&] { return w.message() == hardLoading; }, 15000), qPrintable(w.message()));
    const double stoppedAt = w.position();
    // It stays while nothing else happens.
    QVERIFY2(!waitUntil([&] { return w.message() != hardLoading || !w.currentFrame().isNull(); }, 4000),
             qPrintable(w.message()));
    QCOMPARE(w.position(), stoppedAt);
    QVERIFY(!w.isEnded());
    QVERIFY2(m_sink.level(kToneHz, 300) < kToneLevel / 20, qPrintable(QString::number(m_sink.level(kToneHz, 300))));

    QVERIFY(server.comeBack());
    if (seekTo < 0)
        QTest::mouseClick(w.findChild<QToolButton *>(QStringLiteral("btn_play")), Qt::LeftButton);
    else
        w.onSeekFrame(seekTo);
    const double from = qMax(0, seekTo);
    QVERIFY(waitUntil([&] { return w.message().isEmpty() && MediaFixture::litShare(w.currentFrame()) > 0.01; }, 6000));
    QVERIFY(waitUntil([&] { return !w.isSeeking(); }, 3000));
    QVERIFY2(qAbs(w.position() - from) < 1, qPrintable(QString::number(w.position())));
    QVERIFY2(waitUntil([&] { return w.position() > from + 1.5; }, 4000), qPrintable(QString::number(w.position())));
    QVERIFY(!w.isPaused());
    QVERIFY(w.message().isEmpty());
    QVERIFY(waitUntil([&] { return m_sink.level(kToneHz, 300) > kToneLevel / 2; }, 2000));
    w.stop();
}

// The device's live stream paused for 10 s goes on within 2 s of live when resumed (it
// went on where it was paused and stayed that far behind): the time the stand-in wrote
// into each picture against the wall clock.
void TestStreamNetwork::liveResumesAtLiveAfterPause()
{
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, QStringLiteral("rtsp://%1:554/film").arg(m_device->address()), true));
    const auto lagOnScreen = [&] { return lagBehindWallClock(w.currentFrame()); };
    QVERIFY2(waitUntil(
                 [&] {
                     const qint64 lag = lagOnScreen();
                     return lag >= 0 && lag < kLiveMs;
                 },
                 3000),
             qPrintable(QString::number(lagOnScreen())));

    auto *play = w.findChild<QToolButton *>(QStringLiteral("btn_play"));
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(w.isPaused());
    const QImage held = w.currentFrame();
    QTest::qWait(10000);
    QCOMPARE(w.currentFrame(), held);
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(!w.isPaused());
    QVERIFY(waitUntil([&] { return w.currentFrame() != held; }, kLiveMs));

    // From the first picture after the resume on, every one is within 2 s of live.
    QElapsedTimer t;
    t.start();
    qint64 worst = 0;
    int read = 0;
    QImage last;
    while (t.elapsed() < 3000) {
        if (w.currentFrame() != last) {
            last = w.currentFrame();
            const qint64 lag = lagBehindWallClock(last);
            if (lag >= 0) {
                worst = qMax(worst, lag);
                ++read;
            }
        }
        QTest::qWait(20);
    }
    qInfo("after the resume: %d pictures read, at most %lld ms behind live", read, worst);
    QVERIFY2(read >= 10, qPrintable(QString::number(read)));
    QVERIFY2(worst < kLiveMs, qPrintable(QString::number(worst)));
    w.stop();
}

// A live source without sound whose pictures came all at once (a backlog, then nothing for a
// while) shows them faster than their rate until it is caught up; paced at its rate it
// stayed behind for good.
void TestStreamNetwork::liveBacklogIsCaughtUp()
{
    StallingHttpServer server(m_quick);
    server.stallOnceAt(m_quick.size() - 1, 20000);
    QVERIFY(server.start());
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, server.url(QStringLiteral("quick.mp4")), true));
    const MediaFixture::Progress p = MediaFixture::progressOver(w, 1000);
    qInfo("%.2f s of pictures shown in %.2f s", p.played, p.wall);
    QVERIFY2(p.played > 1.25 * p.wall, qPrintable(QStringLiteral("%1 s in %2 s").arg(p.played).arg(p.wall)));
    QVERIFY(w.message().isEmpty());
    w.stop();
}

QTEST_MAIN(TestStreamNetwork)
#include "test_streamnetwork.moc"
