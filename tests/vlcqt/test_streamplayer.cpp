#include "AppResources.h"
#include "DecodeThread.h"
#include "DecodeVideoThread.h"
#include "DeviceSimulator.h"
#include "MediaFixture.h"
#include "MediaThread.h"
#include "SinkListener.h"
#include "TestSupport.h"
#include "VideoParam.h"
#include "VideoWidget.h"
#include "VlcWidgetVideo.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// The FFmpeg stream player against the device stand-in (its files over HTTP and its RTSP
// streams) and files with a tone, its sound heard at the sound server's sink.
class TestStreamPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveStreamShowsPictures();
    void badSourcesSayHardLoading_data();
    void badSourcesSayHardLoading();
    void emptyLiveUrlSaysSo();
    void soundReachesTheSinkAndPauseHoldsBoth();
    void muteAndVolumeChangeTheLevel();
    void picturesKeepStepWithSound();
    void playsAtRealSpeed_data();
    void playsAtRealSpeed();
    void seekLandsOnTarget_data();
    void seekLandsOnTarget();
    void endAndReplay();
    void damagedFileIsTold();
    void stopResetsThePosition();
    void lostStreamReconnectsWhenVisible();
    void openCloseCyclesLeaveNoThread();
    void deletedDuringSeek();
    void fileReaderHoldsBack_data();
    void fileReaderHoldsBack();
    void largePicturesKeepTheirSize();

private:
    QString fileUrl(const QString &name) const
    {
        return QStringLiteral("http://%1:9090/rec/%2").arg(m_device->address(), name);
    }
    QString liveUrl() const { return QStringLiteral("rtsp://%1:554/film").arg(m_device->address()); }

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
    SinkListener m_sink;
};

namespace {

// The tone of the test files: no multiple of the 440 Hz other tests play meanwhile.
constexpr int kToneHz = 1733;
// The files' tone is a sine of amplitude 1/8.
constexpr double kToneLevel = 0.125;

// Ends a stream's threads when a test leaves, passed or failed (declared after them).
struct StopOnExit
{
    std::shared_ptr<VideoParam> param;
    ~StopOnExit()
    {
        param->stop = true;
        param->wakeAll();
    }
};

// Collects the debug output while it lives, with the time of each line.
class DebugLines
{
public:
    DebugLines()
    {
        s_current = this;
        m_timer.start();
        m_previous = qInstallMessageHandler(&DebugLines::handle);
    }
    ~DebugLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    int count(const QString &text) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const auto &line : m_lines)
            n += line.second.contains(text);
        return n;
    }
    // Milliseconds since the start of the first line holding text; -1 when none.
    qint64 firstAt(const QString &text) const
    {
        QMutexLocker lock(&m_mutex);
        for (const auto &line : m_lines)
            if (line.second.contains(text))
                return line.first;
        return -1;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (DebugLines *self = s_current) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.emplace_back(self->m_timer.elapsed(), text);
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, text);
    }

    static inline DebugLines *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QElapsedTimer m_timer;
    mutable QMutex m_mutex;
    std::vector<std::pair<qint64, QString>> m_lines;
};

} // namespace

void TestStreamPlayer::initTestCase()
{
    AppResources::initResources();
    m_dir.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("files/rec"))));
    // name: seconds, sound, beeps, tone, size, pictures a second
    const std::vector<std::pair<QString, MediaFixture::TestFile>> files{
        {QStringLiteral("tone20.mp4"), {20, true, false, kToneHz, QStringLiteral("320x180"), 25}},
        {QStringLiteral("tone3.mp4"), {3, true, false, kToneHz, QStringLiteral("320x180"), 25}},
        {QStringLiteral("beeps5.mp4"), {10, true, true, kToneHz, QStringLiteral("320x180"), 5}},
        {QStringLiteral("mute8.mp4"), {8, false, false, 0, QStringLiteral("320x180"), 25}},
        {QStringLiteral("large.mp4"), {1, false, false, 0, QStringLiteral("3840x2160"), 5}}};
    for (const auto &file : files) {
        QString out;
        QVERIFY2(
            MediaFixture::writeTestFile(m_dir->filePath(QStringLiteral("files/rec/") + file.first), file.second, &out),
            qPrintable(out));
    }
    // A recording cut off at a third of its bytes, its index (at the front) whole.
    const QByteArray whole = readFile(m_dir->filePath(QStringLiteral("files/rec/tone20.mp4")));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("files/rec/cut20.mp4")), whole.left(whole.size() / 3)));
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_dir->filePath(QStringLiteral("files")), true), qPrintable(m_device->output()));
    QString why;
    QVERIFY2(m_sink.start(&why), qPrintable(why));
}

void TestStreamPlayer::cleanupTestCase()
{
    QVERIFY(waitUntil([] { return MediaThread::running() == 0; }, 3000));
}

void TestStreamPlayer::liveStreamShowsPictures()
{
    VideoWidget w;
    QElapsedTimer t;
    t.start();
    QVERIFY(MediaFixture::startPlaying(w, liveUrl(), true));
    qInfo("first live picture after %lld ms", t.elapsed());
    // The picture keeps coming; a live source has no position.
    const QImage first = w.currentFrame();
    QVERIFY(waitUntil([&] { return w.currentFrame() != first; }, 1000));
    QVERIFY(!w.findChild<QSlider *>(QStringLiteral("slider_position"))->isVisible());
    QVERIFY(w.message().isEmpty());
    w.stop();
    QVERIFY(w.currentFrame().isNull());
}

// A dead address, a refused source and an RTSP server that never answers (its socket
// time-out) show the error text in both languages instead of a picture; the reason goes to
// the day log.
void TestStreamPlayer::badSourcesSayHardLoading_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    const QString closed =
        QStringLiteral("rtsp://127.0.0.1:%1/film").arg(MediaFixture::closedPort(QStringLiteral("127.0.0.1")));
    QTest::newRow("closed port, English") << closed << true << ":/resources/languages/bk_EN.qm"
                                          << "Hard loading..."
                                          << "avformat_open_input: ";
    QTest::newRow("closed port, Chinese") << closed << true << ":/resources/languages/bk_CN.qm"
                                          << QString::fromUtf8("努力加载中...") << "avformat_open_input: ";
    QTest::newRow("silent RTSP server") << "rtsp://127.0.0.1:SILENT/film" << true << ":/resources/languages/bk_EN.qm"
                                        << "Hard loading..."
                                        << "avformat_open_input: ";
    QTest::newRow("missing file") << "http://" DEVICE_ADDRESS ":9090/rec/none.mp4" << false
                                  << ":/resources/languages/bk_EN.qm"
                                  << "Hard loading..."
                                  << "avformat_open_input: ";
}

void TestStreamPlayer::badSourcesSayHardLoading()
{
    QFETCH(QString, url);
    QFETCH(bool, live);
    QFETCH(QString, catalogue);
    QFETCH(QString, text);
    QFETCH(QString, logged);
    url.replace(QStringLiteral(DEVICE_ADDRESS), m_device->address());
    QTcpServer silent; // takes the connection and never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    url.replace(QStringLiteral("SILENT"), QString::number(silent.serverPort()));
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    VideoWidget w;
    w.resize(640, 400);
    w.show();
    QVERIFY(w.play(url, live));
    QVERIFY(waitUntil([&] { return !w.message().isEmpty(); }, 3000));
    QCOMPARE(w.message(), text);
    QVERIFY(w.currentFrame().isNull());
    QVERIFY(appLog(m_dir->path()).contains(logged.toUtf8()));
    w.stop();
    QCoreApplication::removeTranslator(&translator);
}

void TestStreamPlayer::emptyLiveUrlSaysSo()
{
    VideoWidget w;
    w.show();
    QVERIFY(!w.play(QString(), true));
    QCOMPARE(w.message(), QStringLiteral("The live URL is empty. Please check the device or network."));
}

// The file's tone is heard at the sink while it plays; pausing stops both the picture and
// the sound, and resuming brings both back.
void TestStreamPlayer::soundReachesTheSinkAndPauseHoldsBoth()
{
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, fileUrl(QStringLiteral("tone20.mp4")), false));
    QVERIFY(w.audioOutput());
    QVERIFY2(waitUntil([&] { return m_sink.level(kToneHz, 300) > kToneLevel / 2; }, 3000),
             qPrintable(QString::number(m_sink.level(kToneHz, 300))));

    w.on_btn_play_clicked();
    QVERIFY(w.isPaused());
    QTest::qWait(500);
    QVERIFY2(m_sink.level(kToneHz, 300) < kToneLevel / 20, qPrintable(QString::number(m_sink.level(kToneHz, 300))));
    const QImage held = w.currentFrame();
    const double heldAt = w.position();
    QTest::qWait(700);
    QCOMPARE(w.currentFrame(), held);
    QCOMPARE(w.position(), heldAt);

    w.on_btn_play_clicked();
    QVERIFY(!w.isPaused());
    QVERIFY(waitUntil([&] { return w.position() > heldAt + 0.3 && w.currentFrame() != held; }, 2000));
    QVERIFY(waitUntil([&] { return m_sink.level(kToneHz, 300) > kToneLevel / 2; }, 2000));
    w.stop();
}

// Mute silences the output and gives the volume back; the volume slider scales the level.
void TestStreamPlayer::muteAndVolumeChangeTheLevel()
{
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, fileUrl(QStringLiteral("tone20.mp4")), false));
    QVERIFY(waitUntil([&] { return m_sink.level(kToneHz, 300) > kToneLevel / 2; }, 3000));
    QTest::qWait(300);
    const double full = m_sink.level(kToneHz, 300);

    w.on_btn_volume_clicked();
    QVERIFY(w.isMuted());
    QCOMPARE(w.findChild<QSlider *>(QStringLiteral("slider_volume"))->value(), 0);
    QVERIFY(waitUntil([&] { return m_sink.level(kToneHz, 200) < full / 20; }, 1500));

    w.on_btn_volume_clicked();
    QVERIFY(!w.isMuted());
    QCOMPARE(w.findChild<QSlider *>(QStringLiteral("slider_volume"))->value(), 100);
    QVERIFY(waitUntil([&] { return m_sink.level(kToneHz, 200) > full * 0.8; }, 1500));

    w.findChild<QSlider *>(QStringLiteral("slider_volume"))->setValue(30);
    QCOMPARE(w.volume(), 0.3);
    QTest::qWait(700);
    const double third = m_sink.level(kToneHz, 300);
    QVERIFY2(third > full * 0.2 && third < full * 0.4, qPrintable(QStringLiteral("%1 of %2").arg(third).arg(full)));

    // Unmuting a volume of 0 gives a tenth.
    w.findChild<QSlider *>(QStringLiteral("slider_volume"))->setValue(0);
    QVERIFY(w.isMuted());
    w.on_btn_volume_clicked();
    QCOMPARE(w.volume(), 0.1);
    QCOMPARE(w.findChild<QSlider *>(QStringLiteral("slider_volume"))->value(), 10);
    w.stop();
}

// Each picture is shown when its sound is heard: a file whose first picture of every second
// is white as its beep starts, at 5 pictures a second (a picture shown a frame late, as
// once, is 200 ms off; the pacing's corrections swing single pictures by up to a frame).
void TestStreamPlayer::picturesKeepStepWithSound()
{
    VideoWidget w;
    auto *video = w.findChild<VlcWidgetVideo *>(QStringLiteral("widget_video"));
    QVector<qint64> flashes;
    bool white = false;
    connect(video, &VlcWidgetVideo::framePainted, this, [&] {
        const QImage frame = w.currentFrame();
        const bool now = qGray(frame.pixel(frame.width() / 2, frame.height() / 2)) > 230;
        if (now && !white)
            flashes.append(m_sink.now());
        white = now;
    });
    m_sink.watchBeeps(kToneHz);
    QVERIFY(MediaFixture::startPlaying(w, fileUrl(QStringLiteral("beeps5.mp4")), false));
    QVERIFY(waitUntil([&] { return w.isEnded(); }, 14000));
    std::vector<double> offsets;
    // From the second second on: the sound output takes a moment to start.
    for (qint64 flash : flashes.mid(1)) {
        const QVector<qint64> starts = m_sink.beepStarts();
        const auto nearest = std::min_element(starts.begin(), starts.end(),
                                              [&](qint64 a, qint64 b) { return qAbs(a - flash) < qAbs(b - flash); });
        if (nearest != starts.end() && qAbs(*nearest - flash) < 500)
            offsets.push_back(double(flash - *nearest));
    }
    QVERIFY2(offsets.size() >= 7,
             qPrintable(QStringLiteral("%1 flashes, %2 beeps").arg(flashes.size()).arg(m_sink.beepStarts().size())));
    std::sort(offsets.begin(), offsets.end());
    const double median = offsets[offsets.size() / 2];
    qInfo("picture after sound: median %.0f ms over %zu seconds", median, offsets.size());
    QVERIFY2(qAbs(median) < 100, qPrintable(QString::number(median)));
    w.stop();
}

// Pictures go at the file's pace: against the sound clock with a sound track, by the frame
// rate without one.
void TestStreamPlayer::playsAtRealSpeed_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("picture and sound") << "tone20.mp4";
    QTest::newRow("picture only") << "mute8.mp4";
}

void TestStreamPlayer::playsAtRealSpeed()
{
    QFETCH(QString, file);
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, fileUrl(file), false));
    QTest::qWait(300);
    const MediaFixture::Progress p = MediaFixture::progressOver(w, 3000);
    QVERIFY2(qAbs(p.played - p.wall) < 0.3,
             qPrintable(QStringLiteral("%1 s played in %2 s").arg(p.played).arg(p.wall)));
    w.stop();
}

// A seek shows the busy indicator and lands within half a second of the target, playing on
// (or paused when it was paused); the sound follows.
void TestStreamPlayer::seekLandsOnTarget_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("paused");
    QTest::newRow("forward") << 12 << false;
    QTest::newRow("back, paused") << 2 << true;
    QTest::newRow("to the last second") << 19 << false;
}

void TestStreamPlayer::seekLandsOnTarget()
{
    QFETCH(int, target);
    QFETCH(bool, paused);
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, fileUrl(QStringLiteral("tone20.mp4")), false));
    QTest::qWait(500);
    if (target < 5)
        w.onSeekFrame(8); // somewhere later first
    QVERIFY(waitUntil([&] { return !w.isSeeking(); }, 3000));
    if (paused)
        w.on_btn_play_clicked();
    QElapsedTimer t;
    t.start();
    w.onSeekFrame(target);
    QVERIFY(w.isSeeking());
    QVERIFY(waitUntil([&] { return !w.isSeeking(); }, 3000));
    qInfo("seek to %d s took %lld ms, landed at %.2f s", target, t.elapsed(), w.position());
    QVERIFY2(qAbs(w.position() - target) <= 0.5, qPrintable(QString::number(w.position())));
    QCOMPARE(w.isPaused(), paused);
    QCOMPARE(w.findChild<QSlider *>(QStringLiteral("slider_position"))->value(), target);
    if (paused) {
        QTest::qWait(500);
        QVERIFY(qAbs(w.position() - target) <= 0.5);
        QVERIFY(m_sink.level(kToneHz, 300) < kToneLevel / 20);
    } else if (target < 19) {
        QVERIFY(waitUntil([&] { return w.position() > target + 0.5; }, 2000));
        QVERIFY(waitUntil([&] { return m_sink.level(kToneHz, 300) > kToneLevel / 2; }, 2000));
    }
    w.stop();
}

// The end shows the overlay; replay starts at 00:00 and next asks for the next video.
void TestStreamPlayer::endAndReplay()
{
    VideoWidget w;
    QSignalSpy next(&w, &VideoWidget::sig_nextVideo);
    QVERIFY(MediaFixture::startPlaying(w, fileUrl(QStringLiteral("tone3.mp4")), false));
    // From its first picture (the first second was once lost to the stream probe).
    QVERIFY2(w.position() < 0.5, qPrintable(QString::number(w.position())));
    QLabel *duration = w.findChild<QLabel *>(QStringLiteral("label_duration"));
    QCOMPARE(duration->text(), QStringLiteral("00:03"));
    QVERIFY(waitUntil([&] { return w.isEnded(); }, 5000));
    QWidget *overlay = w.findChild<QWidget *>(QStringLiteral("widget_end"));
    QVERIFY(overlay->isVisible());
    QVERIFY(w.position() > 2.5);

    w.on_btn_replay_clicked();
    QVERIFY(!overlay->isVisible());
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_position"))->text(), QStringLiteral("00:00"));
    QVERIFY(waitUntil([&] { return !w.isSeeking(); }, 3000));
    QVERIFY2(w.position() < 0.5, qPrintable(QString::number(w.position())));
    QVERIFY(waitUntil([&] { return w.position() > 1.0; }, 2000));
    QVERIFY(waitUntil([&] { return w.isEnded(); }, 5000));

    w.on_btn_nextPlay_clicked();
    QCOMPARE(next.size(), 1);
    QVERIFY(!overlay->isVisible());
    w.stop();
}

// A file that breaks off well before its length says it is damaged where its picture was,
// instead of the end overlay; play tries again from the start.
void TestStreamPlayer::damagedFileIsTold()
{
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, fileUrl(QStringLiteral("cut20.mp4")), false));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_duration"))->text(), QStringLiteral("00:20"));
    QVERIFY(waitUntil([&] { return !w.message().isEmpty(); }, 20000));
    QCOMPARE(w.message(), QStringLiteral("This video is damaged: it cannot be played to its end."));
    QVERIFY2(w.position() > 2 && w.position() < 15, qPrintable(QString::number(w.position())));
    QVERIFY(!w.isEnded());
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("widget_end"))->isVisible());
    w.on_btn_play_clicked();
    QVERIFY(waitUntil([&] { return w.message().isEmpty() && w.position() < 2; }, 5000));
    w.stop();
}

// The device goes away while its stream plays: 2 s after the loss the player connects
// again while it is shown, and only once it is shown again while it is hidden.
void TestStreamPlayer::lostStreamReconnectsWhenVisible()
{
    DeviceSimulator device(QStringLiteral("127.0.0.66"));
    QVERIFY2(device.start(QString(), true), qPrintable(device.output()));
    const QString url = QStringLiteral("rtsp://%1:554/film").arg(device.address());
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, url, true));

    // The demultiplexer's debug lines tell when the stream was lost and when it starts again.
    DebugLines lines;
    const_cast<LocalServerProcess &>(device.control()).stop();
    QVERIFY(waitUntil([&] { return lines.count(QStringLiteral("reconnect..........")) > 0; }, 6000));
    QVERIFY(waitUntil([&] { return lines.count(QStringLiteral("DecodeThread::run \"rtsp")) > 0; }, 4000));
    const qint64 gap = lines.firstAt(QStringLiteral("DecodeThread::run \"rtsp")) -
                       lines.firstAt(QStringLiteral("reconnect.........."));
    QVERIFY2(gap >= VideoWidget::kReconnectMs - 50 && gap < VideoWidget::kReconnectMs + 600,
             qPrintable(QString::number(gap)));
    // It keeps trying while nothing is there, and shows the device once it is back.
    QVERIFY(waitUntil([&] { return w.message() == QStringLiteral("Hard loading..."); }, 4000));
    QVERIFY2(device.start(QString(), true), qPrintable(device.output()));
    QVERIFY(waitUntil([&] { return MediaFixture::litShare(w.currentFrame()) > 0.01; }, 8000));
    QVERIFY(w.message().isEmpty());

    // Hidden, it waits.
    w.hide();
    lines.clear();
    const_cast<LocalServerProcess &>(device.control()).stop();
    QVERIFY(waitUntil([&] { return lines.count(QStringLiteral("reconnect..........")) > 0; }, 6000));
    QTest::qWait(VideoWidget::kReconnectMs + 500);
    QCOMPARE(lines.count(QStringLiteral("DecodeThread::run \"rtsp")), 0);
    QVERIFY2(device.start(QString(), true), qPrintable(device.output()));
    w.show();
    QVERIFY(waitUntil([&] { return MediaFixture::litShare(w.currentFrame()) > 0.01 && w.message().isEmpty(); },
                      VideoWidget::kReconnectMs + 5000));
    w.stop();
}

// stop() puts the position, the duration and the slider back to zero (they kept the values
// of what played).
void TestStreamPlayer::stopResetsThePosition()
{
    VideoWidget w;
    QVERIFY(MediaFixture::startPlaying(w, fileUrl(QStringLiteral("tone20.mp4")), false));
    auto *position = w.findChild<QLabel *>(QStringLiteral("label_position"));
    auto *duration = w.findChild<QLabel *>(QStringLiteral("label_duration"));
    auto *slider = w.findChild<QSlider *>(QStringLiteral("slider_position"));
    QVERIFY(waitUntil([&] { return position->text() == QStringLiteral("00:02"); }, 4000));
    QCOMPARE(duration->text(), QStringLiteral("00:20"));
    QCOMPARE(slider->value(), 2);
    w.stop();
    QCOMPARE(position->text(), QStringLiteral("00:00"));
    QCOMPARE(duration->text(), QStringLiteral("00:00"));
    QCOMPARE(slider->value(), 0);
    QCOMPARE(slider->maximum(), 0);
    QCOMPARE(w.position(), 0.0);
}

// Starting and stopping (or deleting the widget) twenty times, files and live streams, at
// once or while they play: no thread stays behind.
void TestStreamPlayer::openCloseCyclesLeaveNoThread()
{
    auto w = std::make_unique<VideoWidget>();
    w->show();
    for (int i = 0; i < 20; ++i) {
        const bool live = i % 2;
        QVERIFY(w->play(live ? liveUrl() : fileUrl(QStringLiteral("tone20.mp4")), live));
        if (i % 5 == 4)
            QVERIFY(waitUntil([&] { return !w->currentFrame().isNull(); }, 4000));
        else
            QTest::qWait(i % 3 * 40);
        if (i % 4 == 3) {
            w = std::make_unique<VideoWidget>(); // the old one goes while it plays
            w->show();
        } else {
            w->stop();
        }
    }
    w.reset();
    QVERIFY2(waitUntil([] { return MediaThread::running() == 0; }, 4000),
             qPrintable(QString::number(MediaThread::running())));
}

// A seek returns at once: its owner may delete the widget while the seek runs.
void TestStreamPlayer::deletedDuringSeek()
{
    auto *w = new VideoWidget;
    QVERIFY(MediaFixture::startPlaying(*w, fileUrl(QStringLiteral("tone20.mp4")), false));
    QTimer::singleShot(50, this, [&] {
        delete w;
        w = nullptr;
    });
    w->onSeekFrame(10);
    QVERIFY(w->isSeeking());
    QVERIFY(waitUntil([&] { return !w; }, 1000));
    QVERIFY(waitUntil([] { return MediaThread::running() == 0; }, 3000));
}

// A file's reader stops reading ahead once enough waits, with and without a sound track
// (without one it once read the whole file).
void TestStreamPlayer::fileReaderHoldsBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("sound");
    QTest::newRow("picture only") << "mute8.mp4" << false;
    QTest::newRow("picture and sound") << "tone20.mp4" << true;
}

void TestStreamPlayer::fileReaderHoldsBack()
{
    QFETCH(QString, file);
    QFETCH(bool, sound);
    auto param = std::make_shared<VideoParam>(fileUrl(file), false);
    DecodeThread demux(param);
    StopOnExit stop{param};
    QSignalSpy ready(&demux, &DecodeThread::sig_ready);
    demux.start();
    QVERIFY(waitUntil([&] { return !ready.isEmpty(); }, 3000));
    QCOMPARE(ready.first().at(1).toBool(), sound);
    QTest::qWait(800); // nothing takes the packets
    QVERIFY2(param->videoPackets.size() <= size_t(DecodeThread::kHoldVideo) + 1,
             qPrintable(QString::number(param->videoPackets.size())));
    QVERIFY(param->audioPackets.size() <= size_t(DecodeThread::kHoldAudio) + 1);
    QVERIFY(!param->endOfFile);
}

// A 4K picture arrives whole at its size (a fixed picture buffer once overflowed).
void TestStreamPlayer::largePicturesKeepTheirSize()
{
    auto param = std::make_shared<VideoParam>(fileUrl(QStringLiteral("large.mp4")), false);
    param->outputWidth = 3840;
    param->outputHeight = 2160;
    DecodeThread demux(param);
    DecodeVideoThread decoder(param);
    StopOnExit stop{param};
    QImage picture;
    connect(&demux, &DecodeThread::sig_ready, &decoder, [&] { decoder.start(); });
    connect(&decoder, &DecodeVideoThread::sig_sendFrame, this, [&](const FrameParam &fp) {
        picture = fp.image;
        --param->framesInFlight;
    });
    demux.start();
    QVERIFY(waitUntil([&] { return !picture.isNull(); }, 5000));
    QCOMPARE(picture.size(), QSize(3840, 2160));
    QVERIFY(MediaFixture::litShare(picture) > 0.1);
}

QTEST_MAIN(TestStreamPlayer)
#include "test_streamplayer.moc"
