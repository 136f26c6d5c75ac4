#include "AppResources.h"
#include "MediaFixture.h"
#include "MediaThread.h"
#include "SinkListener.h"
#include "StallingHttpServer.h"
#include "TestSupport.h"
#include "VideoWidget.h"

#include <QToolButton>
#include <QtTest>

#include <memory>

// The FFmpeg stream player where a real network differs from a quick local server: a file
// whose server stalls or goes away halfway (a server of the test's own).
class TestStreamNetwork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void stalledServerPlaysOn();
    void vanishedServerSaysSoUntilReplayed_data();
    void vanishedServerSaysSoUntilReplayed();

private:
    std::unique_ptr<TestAppDir> m_dir;
    QByteArray m_noisy; // 20 s with a tone; its first megabyte ends at about its 4th second
    SinkListener m_sink;
};

namespace {

constexpr qint64 kMegabyte = 1 << 20;
// The tone of the file with sound: none that the other media tests play meanwhile.
constexpr int kToneHz = 2311;
// Its amplitude: a sine of 1/8.
constexpr double kToneLevel = 0.125;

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

QTEST_MAIN(TestStreamNetwork)
#include "test_streamnetwork.moc"
