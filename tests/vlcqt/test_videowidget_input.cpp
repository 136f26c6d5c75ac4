#include "AppResources.h"
#include "DeviceSimulator.h"
#include "MediaFixture.h"
#include "MediaThread.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "VideoWidget.h"
#include "VideoWidgetSelect.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

// The stream player's buttons, sliders and end overlay through the X server, and how it
// looks playing, paused and at the end in both languages.
class TestVideoWidgetInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void buttonsAndSliders();
    void endOverlayButtons();
    void fullScreenUpwardAndSelect();
    void screenshots_data();
    void screenshots();

private:
    QString fileUrl(const QString &name) const
    {
        return QStringLiteral("http://%1:9090/rec/%2").arg(m_device->address(), name);
    }
    bool startPlaying(VideoWidget &w, const QString &url);

    std::unique_ptr<TestAppDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
};

namespace {

bool clickAt(const QPoint &global)
{
    return runXdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

bool clickOn(QWidget *w)
{
    return clickAt(w->mapToGlobal(w->rect().center()));
}

template<typename T>
T *child(VideoWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no %s", name);
    return c;
}

} // namespace

void TestVideoWidgetInput::initTestCase()
{
    AppResources::initResources();
    qApp->setStyleSheet(programStyleSheet());
    m_dir.reset(new TestAppDir);
    QVERIFY(writeUnreachableDeployment(m_dir->path()));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("files/rec"))));
    QString out;
    MediaFixture::TestFile file;
    file.seconds = 20;
    file.size = QStringLiteral("640x360");
    QVERIFY2(MediaFixture::writeTestFile(m_dir->filePath(QStringLiteral("files/rec/lesson_20.mp4")), file, &out),
             qPrintable(out));
    file.seconds = 3;
    QVERIFY2(MediaFixture::writeTestFile(m_dir->filePath(QStringLiteral("files/rec/lesson_3.mp4")), file, &out),
             qPrintable(out));
    m_device.reset(new DeviceSimulator(QStringLiteral(DEVICE_ADDRESS)));
    QVERIFY2(m_device->start(m_dir->filePath(QStringLiteral("files"))), qPrintable(m_device->output()));
}

void TestVideoWidgetInput::cleanupTestCase()
{
    QVERIFY(waitUntil([] { return MediaThread::running() == 0; }, 3000));
}

bool TestVideoWidgetInput::startPlaying(VideoWidget &w, const QString &url)
{
    QCursor::setPos(0, 0);
    w.setGeometry(100, 100, 800, 520);
    w.show();
    return QTest::qWaitForWindowExposed(&w) && w.play(url, false) &&
           waitUntil([&] { return MediaFixture::litShare(w.currentFrame()) > 0.01; }, 3000);
}

// Play/pause, a click on the position slider (a seek to the clicked place), the mute button
// and the volume slider.
void TestVideoWidgetInput::buttonsAndSliders()
{
    VideoWidget w;
    QVERIFY(startPlaying(w, fileUrl(QStringLiteral("lesson_20.mp4"))));
    QToolButton *play = child<QToolButton>(w, "btn_play");
    QVERIFY(clickOn(play));
    QVERIFY(waitUntil([&] { return w.isPaused(); }, 2000));
    const double pausedAt = w.position();
    QTest::qWait(500);
    QCOMPARE(w.position(), pausedAt);
    QVERIFY(clickOn(play));
    QVERIFY(waitUntil([&] { return !w.isPaused() && w.position() > pausedAt + 0.2; }, 2000));

    // Three quarters along the slider: 15 of 20 s.
    QSlider *slider = child<QSlider>(w, "slider_position");
    QCOMPARE(slider->maximum(), 20);
    QVERIFY(clickAt(slider->mapToGlobal(QPoint(slider->width() * 3 / 4, slider->height() / 2))));
    QVERIFY(waitUntil([&] { return w.position() >= 14; }, 3000));
    QVERIFY(waitUntil([&] { return !w.isSeeking(); }, 3000));
    QVERIFY2(qAbs(w.position() - slider->value()) <= 1.0 && slider->value() >= 14 && slider->value() <= 16,
             qPrintable(QStringLiteral("%1 at %2").arg(w.position()).arg(slider->value())));
    QCOMPARE(child<QLabel>(w, "label_position")->text(), QStringLiteral("00:%1").arg(slider->value()));

    QVERIFY(clickOn(child<QToolButton>(w, "btn_volume")));
    QVERIFY(waitUntil([&] { return w.isMuted(); }, 2000));
    QVERIFY(clickOn(child<QToolButton>(w, "btn_volume")));
    QVERIFY(waitUntil([&] { return !w.isMuted(); }, 2000));
    QSlider *volume = child<QSlider>(w, "slider_volume");
    QVERIFY(clickAt(volume->mapToGlobal(QPoint(volume->width() / 2, volume->height() / 2))));
    QVERIFY(waitUntil([&] { return w.volume() > 0.35 && w.volume() < 0.65; }, 2000));
    w.stop();
}

// At the end the overlay's replay button starts again from 00:00; its next button asks for
// the next video.
void TestVideoWidgetInput::endOverlayButtons()
{
    VideoWidget w;
    QSignalSpy next(&w, &VideoWidget::sig_nextVideo);
    QVERIFY(startPlaying(w, fileUrl(QStringLiteral("lesson_3.mp4"))));
    QVERIFY(waitUntil([&] { return w.isEnded(); }, 5000));
    QToolButton *replay = child<QToolButton>(w, "btn_replay");
    QVERIFY(QTest::qWaitForWindowExposed(replay));
    QVERIFY(clickOn(replay));
    QVERIFY(waitUntil([&] { return !w.isEnded(); }, 2000));
    QVERIFY(waitUntil([&] { return !w.isSeeking(); }, 3000));
    QVERIFY2(w.position() < 1.0, qPrintable(QString::number(w.position())));
    QVERIFY(waitUntil([&] { return w.isEnded(); }, 5000));
    // The play button replays too.
    QVERIFY(clickOn(child<QToolButton>(w, "btn_play")));
    QVERIFY(waitUntil([&] { return !w.isEnded() && !w.isSeeking(); }, 3000));
    QVERIFY(w.position() < 1.0);
    QVERIFY(waitUntil([&] { return w.isEnded(); }, 5000));
    QVERIFY(clickOn(child<QToolButton>(w, "btn_nextPlay")));
    QVERIFY(waitUntil([&] { return next.size() == 1; }, 2000));
    QVERIFY(!child<QWidget>(w, "widget_end")->isVisible());
    w.stop();
}

void TestVideoWidgetInput::fullScreenUpwardAndSelect()
{
    VideoWidgetSelect w;
    QSignalSpy full(&w, &VideoWidget::sig_fullScreen);
    QSignalSpy upward(&w, &VideoWidget::sig_upward);
    QSignalSpy select(&w, &VideoWidgetSelect::sig_select);
    const QString url = fileUrl(QStringLiteral("lesson_20.mp4"));
    QVERIFY(startPlaying(w, url));

    QVERIFY(clickOn(child<QToolButton>(w, "btn_upward")));
    QVERIFY(waitUntil([&] { return upward.size() == 1; }, 2000));
    QCOMPARE(upward.first().at(0).toString(), url);

    // A press on the picture selects the widget.
    QVERIFY(clickOn(child<QWidget>(w, "widget_video")));
    QVERIFY(waitUntil([&] { return select.size() == 1; }, 2000));
    QCOMPARE(select.first().at(0).value<VideoWidgetSelect *>(), &w);

    QVERIFY(clickOn(child<QToolButton>(w, "btn_fullScreen")));
    QVERIFY(waitUntil([&] { return full.size() == 1; }, 2000));
    QCOMPARE(full.first().at(0).toBool(), true);
    QVERIFY(waitUntil([&] { return w.geometry() == QGuiApplication::primaryScreen()->geometry(); }, 2000));
    QVERIFY(clickOn(child<QToolButton>(w, "btn_fullScreen")));
    QVERIFY(waitUntil([&] { return full.size() == 2; }, 2000));
    QCOMPARE(full.last().at(0).toBool(), false);
    QVERIFY(waitUntil([&] { return w.geometry() != QGuiApplication::primaryScreen()->geometry(); }, 2000));
    w.stop();
}

void TestVideoWidgetInput::screenshots_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("playing");
    QTest::newRow("English") << ":/resources/languages/bk_EN.qm"
                             << "en"
                             << "Playing: lesson_20.mp4";
    QTest::newRow("Chinese") << ":/resources/languages/bk_CN.qm"
                             << "cn" << QString::fromUtf8("正在播放：lesson_20.mp4");
}

void TestVideoWidgetInput::screenshots()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, suffix);
    QFETCH(QString, playing);
    QTranslator translator;
    QVERIFY(translator.load(catalogue));
    QCoreApplication::installTranslator(&translator);
    {
        VideoWidget w;
        QVERIFY(startPlaying(w, fileUrl(QStringLiteral("lesson_20.mp4"))));
        QCOMPARE(child<QLabel>(w, "label_playing")->text(), playing);
        QVERIFY(waitUntil([&] { return w.position() > 2.2; }, 4000));
        QVERIFY(keepScreenshot(&w, QStringLiteral("stream_player_playing_") + suffix));
        w.on_btn_play_clicked();
        QTest::qWait(200);
        QVERIFY(keepScreenshot(&w, QStringLiteral("stream_player_paused_") + suffix));
        w.stop();
    }
    {
        VideoWidget w;
        QVERIFY(startPlaying(w, fileUrl(QStringLiteral("lesson_3.mp4"))));
        QVERIFY(waitUntil([&] { return w.isEnded(); }, 5000));
        QTest::qWait(200);
        QVERIFY(keepScreenshot(&w, QStringLiteral("stream_player_end_") + suffix));
        w.stop();
    }
    {
        VideoWidget w;
        w.setGeometry(100, 100, 800, 520);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.play(QString(), true));
        QTest::qWait(100);
        QVERIFY(keepScreenshot(&w, QStringLiteral("stream_player_no_url_") + suffix));
    }
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestVideoWidgetInput)
#include "test_videowidget_input.moc"
