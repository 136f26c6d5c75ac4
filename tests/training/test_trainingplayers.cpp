#include "AppResources.h"
#include "CircleProgressWidget.h"
#include "DeviceSimulator.h"
#include "FfmpegStream.h"
#include "GroupingEmptyWidget.h"
#include "Screenshots.h"
#include "Settings.h"
#include "SliderVideoProgress.h"
#include "TestSupport.h"
#include "VLCGroupingControl.h"
#include "VLCGroupingPlayer.h"
#include "VLCRecordPlayer.h"
#include "VideoApi.h"
#include "VlcMedia.h"
#include "VlcMediaPlayer.h"
#include "VlcWidgetVideo.h"

#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>

// The live tile, the recording player and the progress ball against the device stand-in.
class TestTrainingPlayers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tileShowsLiveStreams();
    void tileOnDeadPortShowsPlayerError();
    void tileOpenStopCyclesAndCloseWhileConnecting();
    void tileKeepsSixteenByNine();
    void recordPlayerPlaysFile();
    void timeTexts_data();
    void timeTexts();
    void circleProgress_data();
    void circleProgress();
    void recordPlayerRealInput();
    void screenshots_data();
    void screenshots();
    void deviceFilesPlayWithoutLibvlcErrors_data();
    void deviceFilesPlayWithoutLibvlcErrors();
    void unplayableFileIsTold_data();
    void unplayableFileIsTold();

private:
    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
};

namespace {

// An icon as the 36 px picture the player's buttons show.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(36, 36).toImage().convertToFormat(QImage::Format_ARGB32);
}

double litShare(const QImage &image)
{
    if (image.isNull())
        return 0;
    int lit = 0, n = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4, ++n)
            lit += qGray(image.pixel(x, y)) > 40;
    return n ? double(lit) / n : 0;
}

} // namespace

void TestTrainingPlayers::initTestCase()
{
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    m_dir.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("files/rec"))));
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"),
             {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("testsrc=size=320x180:rate=25:duration=6"), QStringLiteral("-c:v"),
              QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-pix_fmt"),
              QStringLiteral("yuv420p"), m_dir->filePath(QStringLiteral("files/rec/six.mp4"))});
    QVERIFY(ff.waitForFinished(60000) && ff.exitCode() == 0);
    // Files as the device records them: full HD H.264 with AAC sound, and a camera's 720p in
    // full range; two seconds each.
    const struct
    {
        const char *name;
        const char *size;
        const char *format;
    } recordings[] = {{"hd.mp4", "1920x1080", "yuv420p"}, {"camera.mp4", "1280x720", "yuvj420p"}};
    for (const auto &r : recordings) {
        QProcess make;
        make.start(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-nostdin"),
                    QStringLiteral("-y"),
                    QStringLiteral("-loglevel"),
                    QStringLiteral("error"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=%1:rate=25:duration=2").arg(QLatin1String(r.size)),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2"),
                    QStringLiteral("-c:a"),
                    QStringLiteral("aac"),
                    QStringLiteral("-c:v"),
                    QStringLiteral("libx264"),
                    QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"),
                    QStringLiteral("-g"),
                    QStringLiteral("25"),
                    QStringLiteral("-pix_fmt"),
                    QLatin1String(r.format),
                    m_dir->filePath(QStringLiteral("files/rec/") + QLatin1String(r.name))});
        QVERIFY(make.waitForFinished(120000) && make.exitCode() == 0);
    }
    // Files that cannot be played: bytes that are no video, and a recording cut off before its
    // index (an MP4 keeps it at its end).
    QByteArray noise(100000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + i / 13) & 0xff);
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("files/rec/noise.mp4")), noise));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("files/rec/cut.mp4")),
                      readFile(m_dir->filePath(QStringLiteral("files/rec/six.mp4"))).left(20000)));
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_dir->filePath(QStringLiteral("files")), true), qPrintable(m_device->output()));
    QVERIFY(Settings().storeTrainingIP(m_device->address()));
}

void TestTrainingPlayers::cleanupTestCase()
{
    QVERIFY(waitUntil([] { return FfmpegStream::runningThreads() == 0; }, 3000));
}

void TestTrainingPlayers::tileShowsLiveStreams()
{
    VideoApi api;
    const QStringList urls{api.getPlayLiveRtsp(), api.getPlayStream1(), api.getPlayStream2()};
    std::vector<std::unique_ptr<VLCGroupingPlayer>> tiles;
    for (const QString &url : urls) {
        tiles.emplace_back(new VLCGroupingPlayer(554, 316));
        tiles.back()->setSelectable(true);
        tiles.back()->show();
        QVERIFY(tiles.back()->open(url, false));
        QVERIFY(tiles.back()->play());
        QCOMPARE(tiles.back()->message(), QStringLiteral("Hard loading..."));
    }
    QCOMPARE(tiles.front()->media()->options(), QStringList{QStringLiteral(":network-caching=300")});
    for (auto &t : tiles)
        QVERIFY2(waitUntil([&] { return litShare(t->videoWidget()->currentFrame()) > 0.01; }, 3000),
                 qPrintable(t->media()->currentLocation()));
    QCOMPARE(tiles.front()->size(), QSize(554, 316));
    // The loading text goes by its timer.
    QVERIFY(waitUntil([&] { return !tiles.front()->messageLabel()->isVisible(); }, 4000));
    for (auto &t : tiles)
        QVERIFY(t->stop());
}

void TestTrainingPlayers::tileOnDeadPortShowsPlayerError()
{
    VLCGroupingPlayer tile;
    tile.show();
    tile.open(QStringLiteral("rtsp://%1:9/film").arg(m_device->address()), false);
    tile.play();
    QVERIFY(waitUntil([&] { return tile.message() == QStringLiteral("Player error..."); }, 3000));
    // The error stays: the earlier loading timer does not hide it.
    QTest::qWait(VLCGroupingPlayer::kAutoHideMs + 200);
    QVERIFY(tile.messageLabel()->isVisible());
    QCOMPARE(tile.messageLabel()->text(), QStringLiteral("Player error..."));
    tile.stop();
}

void TestTrainingPlayers::tileOpenStopCyclesAndCloseWhileConnecting()
{
    VideoApi api;
    {
        VLCGroupingPlayer tile;
        tile.show();
        tile.open(api.getPlayLiveRtsp(), true);
        for (int i = 0; i < 20; ++i) {
            QVERIFY(tile.play());
            QTest::qWait(i % 5 == 4 ? 1500 : 20 * (i % 3));
            QVERIFY(tile.stop());
        }
        QVERIFY(tile.play());
        QVERIFY(waitUntil([&] { return litShare(tile.videoWidget()->currentFrame()) > 0.01; }, 3000));
    }
    {
        // A page closed while its stream connects.
        auto *page = new QWidget;
        auto *tile = new VLCGroupingPlayer(page);
        page->show();
        tile->open(api.getPlayStream0(), true);
        tile->play();
        QTest::qWait(50);
        QElapsedTimer t;
        t.start();
        delete page;
        QVERIFY2(t.elapsed() < 300, qPrintable(QString::number(t.elapsed())));
    }
    QVERIFY(waitUntil([] { return FfmpegStream::runningThreads() == 0; }, 3000));
}

// A selectable tile of 554x316 keeps its size; a plain tile given 1000x700 of a 1000x700
// area becomes 992x558, moved down by half the spare height, and stays there whenever it
// is fitted again (shown again, placed again).
void TestTrainingPlayers::tileKeepsSixteenByNine()
{
    VLCGroupingPlayer selectable(554, 316);
    selectable.setSelectable(true);
    selectable.show();
    QCOMPARE(selectable.size(), QSize(554, 316));

    QWidget area;
    area.resize(1000, 700);
    auto *tile = new VLCGroupingPlayer(&area);
    tile->setGeometry(0, 0, 1000, 700);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const QRect fitted(0, (700 - 558) / 2, 992, 558);
    QCOMPARE(tile->geometry(), fitted);
    for (int i = 0; i < 3; ++i) {
        tile->hide();
        tile->show();
        QCOMPARE(tile->geometry(), fitted);
    }
    tile->setGeometry(0, 0, 1000, 700);
    QCOMPARE(tile->geometry(), fitted);
}

void TestTrainingPlayers::recordPlayerPlaysFile()
{
    VLCRecordPlayer player;
    player.resize(640, 420);
    player.show();
    QVERIFY(!player.play()); // nothing to play yet
    QVERIFY(!player.stop()); // nothing loaded
    player.setUrl(QStringLiteral("http://%1:9090/rec/six.mp4").arg(m_device->address()));
    QVERIFY(player.play());
    QVERIFY(waitUntil([&] { return player.timeLabel()->text().endsWith(QStringLiteral("/00:06")); }, 5000));
    QVERIFY2(waitUntil([&] { return player.timeLabel()->text().startsWith(QStringLiteral("00:01")); }, 4000),
             qPrintable(player.timeLabel()->text() + QString::number(player.mediaPlayer()->time())));
    QVERIFY(litShare(player.videoWidget()->currentFrame()) > 0.01);

    player.on_btn_play_clicked(); // pause
    QVERIFY(waitUntil([&] { return player.isPaused(); }, 2000));
    const int pausedAt = player.mediaPlayer()->time();
    QTest::qWait(700);
    QVERIFY(qAbs(player.mediaPlayer()->time() - pausedAt) < 100);
    // The pause animation ends on the play picture.
    const QImage playPicture = iconImage(QIcon(QStringLiteral(":/resources/images/video/animationList/play4.png")));
    QVERIFY(playPicture != iconImage(QIcon(QStringLiteral(":/resources/images/video/animationList/pause4.png"))));
    QVERIFY(waitUntil([&] { return iconImage(player.playButton()->icon()) == playPicture; }, 1000));
    player.on_btn_play_clicked(); // resume
    QVERIFY(waitUntil([&] { return !player.isPaused() && player.mediaPlayer()->time() > pausedAt + 300; }, 3000));

    // Seeking through the slider, as a click at 4/6 of it does.
    player.progressSlider()->setValue(0);
    player.on_slider_play_valueChanged(4000);
    QVERIFY(waitUntil([&] { return player.mediaPlayer()->time() >= 3500; }, 3000));
    QVERIFY2(player.mediaPlayer()->time() <= 4500, qPrintable(QString::number(player.mediaPlayer()->time())));

    QVERIFY(waitUntil([&] { return player.isEnded(); }, 5000));
    QVERIFY(player.replayWindow()->isVisible());
    QCOMPARE(player.timeLabel()->text(), QStringLiteral("00:00/00:06"));
    player.replayButton()->click();
    QVERIFY(!player.replayWindow()->isVisible());
    QVERIFY(waitUntil([&] { return player.mediaPlayer()->time() > 500; }, 4000));
    QVERIFY(player.mediaPlayer()->time() < 3000);
    QVERIFY(!player.isEnded() && !player.isStopped());

    QVERIFY(player.stop());
    QVERIFY(waitUntil([&] { return player.timeLabel()->text() == QStringLiteral("00:00/00:00"); }, 3000));
    QVERIFY(!player.stop());
    QSignalSpy next(&player, &VLCRecordPlayer::sig_nextVideo);
    player.on_btn_next_clicked();
    QCOMPARE(next.size(), 1);
}

void TestTrainingPlayers::timeTexts_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("text");
    QTest::newRow("start of 125 s") << qint64(0) << qint64(125000) << "00:00/02:05";
    QTest::newRow("61.5 s of 125 s") << qint64(61500) << qint64(125000) << "01:01/02:05";
    QTest::newRow("six seconds") << qint64(0) << qint64(6000) << "00:00/00:06";
    QTest::newRow("over 99 minutes") << qint64(6000000) << qint64(7200000) << "100:00/120:00";
}

void TestTrainingPlayers::timeTexts()
{
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(QString, text);
    QCOMPARE(VLCRecordPlayer::timeText(position, length), text);
}

void TestTrainingPlayers::circleProgress_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("share");
    QTest::newRow("start") << 0 << 100 << 66 << 0.66;
    QTest::newRow("empty") << 0 << 100 << 0 << 0.0;
    QTest::newRow("full") << 0 << 100 << 100 << 1.0;
    // The text is the raw value, not the share: 50%, not 25%.
    QTest::newRow("other range, raw text") << 0 << 200 << 50 << 0.25;
    QTest::newRow("zero range") << 50 << 50 << 50 << 0.0;
}

void TestTrainingPlayers::circleProgress()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(double, share);
    CircleProgressWidget w;
    w.setGeometry(100, 100, 80, 80);
    QVERIFY(w.isRunning());
    w.setMinValue(min);
    w.setMaxValue(max);
    w.setValue(value);
    QCOMPARE(w.share(), share);
    const QImage img = w.grab().toImage();
    // Ball colour at the top of the ball (above any water), water colour near the bottom.
    const QColor top = img.pixelColor(40, 8);
    const QColor bottom = img.pixelColor(40, 74);
    if (share < 0.5)
        QCOMPARE(top, QColor(47, 133, 218));
    if (share > 0.1)
        QVERIFY2(bottom != QColor(47, 133, 218), qPrintable(bottom.name()));
    else
        QVERIFY2(bottom.blue() - bottom.red() > 120, qPrintable(bottom.name()));
    // The text: a ball of the usual range with the same water looks the same only when it
    // shows the same number, the value itself.
    auto picture = [](int min, int max, int value) {
        CircleProgressWidget ball;
        ball.setGeometry(100, 100, 80, 80);
        ball.setMinValue(min);
        ball.setMaxValue(max);
        ball.setValue(value);
        return ball.grab().toImage();
    };
    const int usual = qRound(share * 100);
    QCOMPARE(picture(min, max, value) == picture(0, 100, usual), value == usual);
    QSignalSpy clicks(&w, &CircleProgressWidget::onclicked);
    w.show();
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(clicks.size(), 1);
}

namespace {

QPoint centreOf(QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

// Keeps a picture of a screen area (windows over windows) beside the other screenshots.
bool keepScreenArea(const QRect &r, const QString &name)
{
    const QString dir = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    return QDir().mkpath(dir) && QGuiApplication::primaryScreen()
                                     ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                                     .save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

bool realClick(const QPoint &p)
{
    return runXdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

// The recording player's buttons and progress slider through the X server.
void TestTrainingPlayers::recordPlayerRealInput()
{
    QCursor::setPos(0, 0);
    VLCRecordPlayer player;
    player.setGeometry(100, 100, 640, 420);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.setUrl(QStringLiteral("http://%1:9090/rec/six.mp4").arg(m_device->address()));
    QVERIFY(player.play());
    QVERIFY(waitUntil([&] { return player.mediaPlayer()->time() > 300; }, 5000));

    // Play button: pause, then resume.
    QVERIFY(realClick(centreOf(player.playButton())));
    QVERIFY(waitUntil([&] { return player.isPaused(); }, 2000));
    const int pausedAt = player.mediaPlayer()->time();
    QTest::qWait(600);
    QVERIFY(qAbs(player.mediaPlayer()->time() - pausedAt) < 100);
    QVERIFY(realClick(centreOf(player.playButton())));
    QVERIFY(waitUntil([&] { return !player.isPaused() && player.mediaPlayer()->time() > pausedAt + 300; }, 3000));

    // Dragging the progress slider from a tenth to two thirds of its width seeks during the drag.
    SliderVideoProgress *slider = player.progressSlider();
    const QPoint left = slider->mapToGlobal(QPoint(slider->width() / 10, slider->height() / 2));
    const QPoint target = slider->mapToGlobal(QPoint(slider->width() * 2 / 3, slider->height() / 2));
    QVERIFY(runXdotool({QStringLiteral("mousemove"), QString::number(left.x()), QString::number(left.y()),
                        QStringLiteral("mousedown"), QStringLiteral("1")}));
    QVERIFY(runXdotool({QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y())}));
    const int wanted = slider->maximum() * 2 / 3;
    QVERIFY(waitUntil([&] { return qAbs(slider->value() - wanted) < 150; }, 2000));
    // Time updates during the drag do not move the slider.
    QTest::qWait(500);
    QVERIFY2(qAbs(slider->value() - wanted) < 150, qPrintable(QString::number(slider->value())));
    QVERIFY(runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY2(waitUntil([&] { return qAbs(player.mediaPlayer()->time() - wanted) < 800; }, 3000),
             qPrintable(QString::number(player.mediaPlayer()->time())));

    // Replay button at the end.
    QVERIFY(waitUntil([&] { return player.isEnded(); }, 6000));
    QVERIFY(QTest::qWaitForWindowExposed(player.replayWindow()));
    QVERIFY(realClick(centreOf(player.replayButton())));
    QVERIFY(waitUntil([&] { return !player.isEnded() && player.mediaPlayer()->time() > 300; }, 4000));
    QVERIFY(player.mediaPlayer()->time() < 3000);
    QVERIFY(!player.replayWindow()->isVisible());
    player.stop();
}

void TestTrainingPlayers::screenshots_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("loading");
    QTest::addColumn<QString>("noSignal");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "en"
                             << "Hard loading..."
                             << "No signal...";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << "cn" << QString::fromUtf8("努力加载中...") << QString::fromUtf8("无信号...");
}

void TestTrainingPlayers::screenshots()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, suffix);
    QFETCH(QString, loading);
    QFETCH(QString, noSignal);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    QCursor::setPos(0, 0);
    VideoApi api;
    {
        VLCGroupingPlayer tile(554, 316);
        tile.move(50, 50);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        tile.open(api.getPlayStream1(), true);
        tile.setTitle(QStringLiteral("1"));
        QVERIFY(tile.play());
        QCOMPARE(tile.message(), loading);
        QVERIFY(keepScreenshot(&tile, QStringLiteral("live_tile_loading_") + suffix));
        QVERIFY(waitUntil([&] { return litShare(tile.videoWidget()->currentFrame()) > 0.01; }, 3000));
        QVERIFY(waitUntil([&] { return !tile.messageLabel()->isVisible(); }, 4000));
        QTest::qWait(200);
        QVERIFY(keepScreenshot(&tile, QStringLiteral("live_tile_playing_") + suffix));
        // With its overlay, a window of its own over the tile: as the screen shows it.
        QVERIFY(keepScreenArea(QRect(tile.mapToGlobal(QPoint(0, 0)), tile.size()),
                               QStringLiteral("live_tile_overlay_") + suffix));
        tile.stop();
    }
    {
        GroupingEmptyWidget empty(554, 316);
        empty.show();
        QCOMPARE(empty.text(), noSignal);
        QVERIFY(keepScreenshot(&empty, QStringLiteral("live_tile_no_signal_") + suffix));
    }
    {
        VLCRecordPlayer player;
        player.setGeometry(50, 50, 874, 576);
        player.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player));
        player.setUrl(QStringLiteral("http://%1:9090/rec/six.mp4").arg(m_device->address()));
        QVERIFY(player.play());
        QVERIFY(waitUntil([&] { return player.mediaPlayer()->time() > 1500; }, 5000));
        QVERIFY(keepScreenshot(&player, QStringLiteral("record_player_playing_") + suffix));
        QVERIFY(waitUntil([&] { return player.isEnded(); }, 8000));
        QVERIFY(QTest::qWaitForWindowExposed(player.replayWindow()));
        // The replay button is a window of its own over the player: the screen shows both.
        QTest::qWait(200);
        QVERIFY(keepScreenArea(QRect(player.mapToGlobal(QPoint(0, 0)), player.size()),
                               QStringLiteral("record_player_ended_") + suffix));
        player.stop();
    }
    QCoreApplication::removeTranslator(&translator);
}

namespace {

// What the process writes to its error output (fd 2) while it lives: libVLC writes its errors
// there when nobody takes them.
class ErrorOutput
{
public:
    ErrorOutput()
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        m_file.open();
        ::dup2(m_file.handle(), 2);
    }
    ~ErrorOutput() { restore(); }
    // The text written, given back to the real error output too.
    QByteArray restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
            m_file.seek(0);
            m_text = m_file.readAll();
            std::fwrite(m_text.constData(), 1, size_t(m_text.size()), stderr);
        }
        return m_text;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QByteArray m_text;
};

// libVLC's error lines: as its own console logger writes them, and as the program's log has them.
QStringList libvlcErrors(const QByteArray &errorOutput, const QByteArray &log)
{
    static const QRegularExpression console(QStringLiteral("^\\[[0-9a-f]+\\] .* error: .*$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression logged(QStringLiteral("^.* libvlc (\\S+: .*|: \\d+ more errors.*)$"),
                                           QRegularExpression::MultilineOption);
    QStringList found;
    for (const auto &[text, pattern] : {std::make_pair(errorOutput, &console), std::make_pair(log, &logged)}) {
        auto it = pattern->globalMatch(QString::fromUtf8(text));
        while (it.hasNext())
            found << it.next().captured(0);
    }
    return found;
}

} // namespace

void TestTrainingPlayers::deviceFilesPlayWithoutLibvlcErrors_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("full HD with sound") << "hd.mp4";
    QTest::newRow("camera 720p, full range") << "camera.mp4";
    QTest::newRow("small, size not of whole blocks") << "six.mp4";
}

// The device's files play to their end and libVLC has nothing to complain of: the player asks
// only for what a memory output can take.
void TestTrainingPlayers::deviceFilesPlayWithoutLibvlcErrors()
{
    QFETCH(QString, file);
    const int logStart = appLog(m_dir->path()).size();
    ErrorOutput errors;
    {
        VLCRecordPlayer player;
        player.setGeometry(50, 50, 874, 576);
        player.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player));
        player.setUrl(QStringLiteral("http://%1:9090/rec/%2").arg(m_device->address(), file));
        QVERIFY(player.play());
        double lit = 0;
        QVERIFY(waitUntil(
            [&] {
                lit = qMax(lit, litShare(player.videoWidget()->currentFrame()));
                return player.isEnded();
            },
            30000));
        QVERIFY2(lit > 0.05, "no picture was shown");
        QVERIFY(!player.messageLabel()->isVisible());
        player.stop();
    }
    const QStringList found = libvlcErrors(errors.restore(), appLog(m_dir->path()).mid(logStart));
    QVERIFY2(found.isEmpty(),
             qPrintable(QStringLiteral("%1 lines, the first: %2").arg(found.size()).arg(found.value(0))));
}

void TestTrainingPlayers::unplayableFileIsTold_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("no video") << "noise.mp4";
    QTest::newRow("cut before its index") << "cut.mp4";
    QTest::newRow("not on the device") << "gone.mp4";
}

// A file that cannot be played is told over the video, in both languages; the control bar
// stays at hand, and play tries again.
void TestTrainingPlayers::unplayableFileIsTold()
{
    QFETCH(QString, file);
    const QList<std::pair<QString, QString>> languages{
        {QStringLiteral(":/resources/languages/bk_EN.qm"), QStringLiteral("This video cannot be played.")},
        {QStringLiteral(":/resources/languages/bk_CN.qm"), QString::fromUtf8("该视频无法播放。")}};
    for (const auto &[catalogue, text] : languages) {
        QTranslator translator;
        QVERIFY(translator.load(catalogue));
        QCoreApplication::installTranslator(&translator);
        QCursor::setPos(0, 0);
        VLCRecordPlayer player;
        player.setGeometry(50, 50, 874, 576);
        player.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player));
        player.setUrl(QStringLiteral("http://%1:9090/rec/%2").arg(m_device->address(), file));
        QVERIFY(player.play());
        QVERIFY(waitUntil([&] { return player.messageLabel()->isVisible(); }, 15000));
        QCOMPARE(player.messageLabel()->text(), text);
        QVERIFY(player.videoWidget()->geometry().contains(player.messageLabel()->geometry()));
        QVERIFY(player.controlBar()->isVisible());
        QCOMPARE(player.timeLabel()->text(), QStringLiteral("00:00/00:00"));
        QVERIFY(!player.replayWindow()->isVisible());
        QTest::qWait(300);
        // The play button offers to try again.
        QCOMPARE(iconImage(player.playButton()->icon()),
                 iconImage(QIcon(QStringLiteral(":/resources/images/video/animationList/play4.png"))));
        QVERIFY(keepScreenArea(
            QRect(player.mapToGlobal(QPoint(0, 0)), player.size()),
            QStringLiteral("record_player_unplayable_%1_%2")
                .arg(QString(file).remove(QStringLiteral(".mp4")), catalogue.mid(catalogue.size() - 5, 2).toLower())));
        // Play tries again, and tells again.
        QSignalSpy failed(player.mediaPlayer(), &VlcMediaPlayer::error);
        QVERIFY(realClick(centreOf(player.playButton())));
        QVERIFY(failed.count() == 1 || failed.wait(15000));
        QVERIFY(player.messageLabel()->isVisible());
        player.stop();
        QCoreApplication::removeTranslator(&translator);
    }
}

QTEST_MAIN(TestTrainingPlayers)
#include "test_trainingplayers.moc"
