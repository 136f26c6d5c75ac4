// The camera view with the test camera: the status texts, where the first picture goes, quick
// restarts, pinch, pan, rotate and reset with their limits and icons, the bar's buttons through
// the X server, and a picture of the camera page.
#include "AppResources.h"
#include "CameraPlayerBtn.h"
#include "CameraPlayerItem.h"
#include "CameraPlayerScene.h"
#include "CameraPlayerView.h"
#include "CaptureDeviceList.h"
#include "OpenCameraThread.h"
#include "ScreenGeometry.h"
#include "Screenshots.h"
#include "TestSupport.h"

#include "ui_CameraPlayerBtn.h"

#include <QApplication>
#include <QGraphicsTextItem>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>

#include <cmath>

namespace {
const char kTestSource[] = "lavfi:testsrc2=size=640x480:rate=30,realtime";

// The icon a button shows now, as an image, to compare with a picture file.
QImage iconImage(QToolButton *b)
{
    return b->icon().pixmap(QSize(50, 50)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage fileImage(const QString &path)
{
    return QIcon(path).pixmap(QSize(50, 50)).toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class TestCameraView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstPictureHidesTextAndFitsWidth();
    void failedOpenShowsFailureText();
    void stopAndImmediateStartReopen();
    void startWhileCapturingEndsTheEarlierCapture();
    void touchSteps_data();
    void touchSteps();
    void pinchStopsAtLimits();
    void pinchWithFingersOnOneSpotOnlyPans();
    void rotateAndReset();
    void barButtonsThroughTheXServer();
    void cameraPageScreenshot();

private:
    void openView();
    void touchMove(const QList<QPointF> &from, const QList<QPointF> &to);

    TestAppDir m_appDir;
    QTouchDevice *m_touch = nullptr;
    QStackedWidget *m_stack = nullptr;
    CameraPlayerView *m_view = nullptr;
};

void TestCameraView::initTestCase()
{
    AppResources::initResources();
    QVERIFY(writeUnreachableDeployment(m_appDir.path()));
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
    qApp->setStyleSheet(programStyleSheet());
    m_touch = QTest::createTouchDevice();
}

void TestCameraView::init()
{
    qputenv("BRASKO_TEST_CAMERA", kTestSource);
    CameraPlayerItem::resetFitScaleForTest();
    m_stack = new QStackedWidget(nullptr);
    m_stack->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_stack->setGeometry(QRect(0, 0, 1920, 1080));
    m_view = new CameraPlayerView(nullptr);
    m_stack->addWidget(m_view);
    m_stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
}

void TestCameraView::cleanup()
{
    m_view->stop();
    delete m_stack;
    m_stack = nullptr;
    m_view = nullptr;
    qunsetenv("BRASKO_TEST_CAMERA");
    qunsetenv("BRASKO_TEST_CAMERA_OPTIONS");
    // Let stopped captures end and free themselves.
    QTest::qWait(200);
}

void TestCameraView::openView()
{
    CameraPlayerScene *scene = m_view->cameraScene();
    QSignalSpy first(scene->mItem, &CameraPlayerItem::firstTimeUpdateFrame);
    m_view->play();
    QVERIFY(first.wait(5000));
}

void TestCameraView::touchMove(const QList<QPointF> &from, const QList<QPointF> &to)
{
    QWidget *vp = m_view->viewport();
    QTest::QTouchEventSequence begin = QTest::touchEvent(vp, m_touch);
    for (int i = 0; i < from.size(); ++i)
        begin.press(i, from[i].toPoint(), vp);
    begin.commit();
    QTest::QTouchEventSequence move = QTest::touchEvent(vp, m_touch);
    for (int i = 0; i < to.size(); ++i)
        move.move(i, to[i].toPoint(), vp);
    move.commit();
    QTest::QTouchEventSequence end = QTest::touchEvent(vp, m_touch);
    for (int i = 0; i < to.size(); ++i)
        end.release(i, to[i].toPoint(), vp);
    end.commit();
}

void TestCameraView::firstPictureHidesTextAndFitsWidth()
{
    CameraPlayerScene *scene = m_view->cameraScene();
    QVERIFY(scene->mTextItem->isVisible());
    QSignalSpy first(scene->mItem, &CameraPlayerItem::firstTimeUpdateFrame);
    m_view->play();
    QVERIFY(scene->mTextItem->isVisible());
    QVERIFY(scene->mTextItem->toPlainText().contains(QStringLiteral("Opening the camera...")));
    QVERIFY(!scene->mItem->isVisible());
    QVERIFY(first.wait(5000));
    QVERIFY(!scene->mTextItem->isVisible());
    QVERIFY(scene->mItem->isVisible());
    QCOMPARE(scene->mItem->image().size(), QSize(1440, 1080));
    QCOMPARE(scene->mItem->pos(), QPointF(240, 0));
    QCOMPARE(scene->mItem->fitScale(), 1920.0f / 1440.0f);
    QCOMPARE(scene->mItem->scale(), double(1920.0f / 1440.0f));
    // Scaled about its centre, the picture fills the screen's width; 180 px fall off top and bottom.
    const QRectF shown = scene->mItem->sceneBoundingRect();
    QVERIFY(std::abs(shown.left()) < 0.5 && std::abs(shown.right() - 1920) < 0.5);
    QVERIFY(std::abs(shown.top() + 180) < 0.5 && std::abs(shown.bottom() - 1260) < 0.5);
    QCOMPARE(first.size(), 1);
    // The view paints the picture: the middle of the screen is not black.
    QTest::qWait(100);
    const QImage shot = m_view->grab().toImage();
    QVERIFY(shot.pixelColor(960, 540) != QColor(Qt::black));
}

void TestCameraView::failedOpenShowsFailureText()
{
    qputenv("BRASKO_TEST_CAMERA", "rawvideo:/nonexistent/camera.fifo");
    qputenv("BRASKO_TEST_CAMERA_OPTIONS", "video_size=640x480:pixel_format=bgr0");
    CameraPlayerScene *scene = m_view->cameraScene();
    QSignalSpy error(scene->mItem, &CameraPlayerItem::openCameraError);
    m_view->play();
    QVERIFY(error.wait(5000));
    QVERIFY(scene->mTextItem->isVisible());
    QVERIFY(scene->mTextItem->toPlainText().contains(QStringLiteral("Open camera failed...")));
    QVERIFY(!scene->mItem->isVisible());
    // Centred on the screen.
    const QRectF r = scene->mTextItem->sceneBoundingRect();
    QVERIFY(std::abs(r.center().x() - 960) < 1 && std::abs(r.center().y() - 540) < 1);
    // Stopping after the capture ended by itself touches no thread; a new start tries again.
    m_view->stop();
    m_view->stop();
    qputenv("BRASKO_TEST_CAMERA", kTestSource);
    qunsetenv("BRASKO_TEST_CAMERA_OPTIONS");
    openView();
    QVERIFY(!scene->mTextItem->isVisible());
}

void TestCameraView::stopAndImmediateStartReopen()
{
    CameraPlayerScene *scene = m_view->cameraScene();
    QSignalSpy error(scene->mItem, &CameraPlayerItem::openCameraError);
    for (int cycle = 0; cycle < 20; ++cycle) {
        QSignalSpy first(scene->mItem, &CameraPlayerItem::firstTimeUpdateFrame);
        m_view->stop();
        QVERIFY(!scene->mItem->isVisible());
        m_view->play();
        QVERIFY2(first.wait(5000), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        QVERIFY(scene->mItem->isVisible());
        QVERIFY(!scene->mTextItem->isVisible());
        QCOMPARE(scene->mItem->pos(), QPointF(240, 0));
    }
    QCOMPARE(error.size(), 0);
}

// A second start while the camera runs (the view played again without a stop) ends the
// capture of the first: no capture thread is left running with nobody to stop it.
void TestCameraView::startWhileCapturingEndsTheEarlierCapture()
{
    openView();
    CameraPlayerScene *scene = m_view->cameraScene();
    QPointer<OpenCameraThread> first = scene->mItem->thread();
    QVERIFY(first && first->isRunning());
    QSignalSpy again(scene->mItem, &CameraPlayerItem::firstTimeUpdateFrame);
    m_view->play();
    QVERIFY(again.wait(5000));
    QVERIFY(scene->mItem->thread() && scene->mItem->thread() != first.data());
    // The first capture ends and frees itself.
    QVERIFY(waitUntil([&first] { return first.isNull(); }, 5000));
    QVERIFY(scene->mItem->thread()->isRunning());
}

void TestCameraView::touchSteps_data()
{
    QTest::addColumn<QList<QPointF>>("from");
    QTest::addColumn<QList<QPointF>>("to");
    QTest::addColumn<double>("scaleFactor");
    QTest::addColumn<QPointF>("moved");
    QTest::newRow("spread to twice the distance")
        << QList<QPointF>{{860, 540}, {1060, 540}} << QList<QPointF>{{760, 540}, {1160, 540}} << 2.0 << QPointF(0, 0);
    QTest::newRow("pinch to half the distance")
        << QList<QPointF>{{760, 540}, {1160, 540}} << QList<QPointF>{{860, 540}, {1060, 540}} << 0.5 << QPointF(0, 0);
    QTest::newRow("parallel 100 px right")
        << QList<QPointF>{{800, 500}, {1000, 600}} << QList<QPointF>{{900, 500}, {1100, 600}} << 1.0 << QPointF(100, 0);
    QTest::newRow("parallel 100 px down")
        << QList<QPointF>{{800, 500}, {1000, 600}} << QList<QPointF>{{800, 600}, {1000, 700}} << 1.0 << QPointF(0, 100);
    QTest::newRow("one finger changes nothing")
        << QList<QPointF>{{800, 500}} << QList<QPointF>{{1000, 700}} << 1.0 << QPointF(0, 0);
}

void TestCameraView::touchSteps()
{
    QFETCH(QList<QPointF>, from);
    QFETCH(QList<QPointF>, to);
    QFETCH(double, scaleFactor);
    QFETCH(QPointF, moved);
    openView();
    CameraPlayerScene *scene = m_view->cameraScene();
    CameraPlayerItem *item = scene->mItem;
    const double scale = item->scale();
    const QPointF pos = item->pos();
    QSignalSpy change(scene, &CameraPlayerScene::touchChange);
    touchMove(from, to);
    QCOMPARE(change.size(), from.size() >= 2 ? 1 : 0);
    QVERIFY2(std::abs(item->scale() - scale * scaleFactor) < 1e-6, qPrintable(QString::number(item->scale())));
    QCOMPARE(item->pos(), pos + moved);
    // A pinch step makes the next reset fit the width.
    CameraPlayerBtn *bar = m_view->mButtons;
    QCOMPARE(bar->mResetToNatural, from.size() < 2);
    QCOMPARE(iconImage(bar->ui->toolButtonReset),
             fileImage(from.size() < 2 ? QStringLiteral(":/resources/images/camera/reset.png")
                                       : QStringLiteral(":/resources/images/camera/reset_h.png")));
}

void TestCameraView::pinchStopsAtLimits()
{
    openView();
    CameraPlayerItem *item = m_view->cameraScene()->mItem;
    for (int i = 0; i < 6; ++i)
        touchMove({{860, 540}, {1060, 540}}, {{760, 540}, {1160, 540}});
    QVERIFY2(std::abs(item->scale() - CameraPlayerScene::kMaxScale) < 1e-9, qPrintable(QString::number(item->scale())));
    touchMove({{860, 540}, {1060, 540}}, {{760, 540}, {1160, 540}});
    QVERIFY(std::abs(item->scale() - CameraPlayerScene::kMaxScale) < 1e-9);
    for (int i = 0; i < 12; ++i)
        touchMove({{760, 540}, {1160, 540}}, {{860, 540}, {1060, 540}});
    QVERIFY2(std::abs(item->scale() - CameraPlayerScene::kMinScale) < 1e-9, qPrintable(QString::number(item->scale())));
}

void TestCameraView::pinchWithFingersOnOneSpotOnlyPans()
{
    openView();
    CameraPlayerItem *item = m_view->cameraScene()->mItem;
    const double scale = item->scale();
    const QPointF pos = item->pos();
    touchMove({{900, 500}, {900, 500}}, {{950, 500}, {1050, 500}});
    QVERIFY(std::isfinite(item->scale()));
    QCOMPARE(item->scale(), scale);
    QCOMPARE(item->pos(), pos + QPointF(100, 0));
    QVERIFY(item->sceneBoundingRect().isValid());
}

void TestCameraView::rotateAndReset()
{
    openView();
    CameraPlayerScene *scene = m_view->cameraScene();
    CameraPlayerItem *item = scene->mItem;
    CameraPlayerBtn *bar = m_view->mButtons;
    const double fit = double(1920.0f / 1440.0f);
    QCOMPARE(iconImage(bar->ui->toolButtonReset), fileImage(":/resources/images/camera/reset.png"));
    for (int step = 1; step <= 5; ++step) {
        emit bar->onRotateClicked();
        QCOMPARE(item->rotation(), 90.0 * step);
        QCOMPARE(item->transformOriginPoint(), QPointF(720, 540));
    }
    // Reset alternates between the natural size and the fitted size, keeping the rotation.
    touchMove({{860, 540}, {1060, 540}}, {{760, 540}, {1160, 540}});
    QVERIFY(!bar->mResetToNatural);
    emit bar->onResetClicked();
    QCOMPARE(item->scale(), fit);
    QCOMPARE(item->pos(), QPointF(240, 0));
    QCOMPARE(item->rotation(), 450.0);
    QVERIFY(bar->mResetToNatural);
    QCOMPARE(iconImage(bar->ui->toolButtonReset), fileImage(":/resources/images/camera/reset.png"));
    emit bar->onResetClicked();
    QCOMPARE(item->scale(), 1.0);
    QVERIFY(!bar->mResetToNatural);
    QCOMPARE(iconImage(bar->ui->toolButtonReset), fileImage(":/resources/images/camera/reset_h.png"));
    // Zoom and rotation survive a stop and a new start; the picture is centred at the top again.
    touchMove({{900, 500}, {1000, 500}}, {{950, 600}, {1050, 600}});
    QSignalSpy first(item, &CameraPlayerItem::firstTimeUpdateFrame);
    m_view->stop();
    m_view->play();
    QVERIFY(first.wait(5000));
    QCOMPARE(item->scale(), 1.0);
    QCOMPARE(item->rotation(), 450.0);
    QCOMPARE(item->pos(), QPointF(240, 0));
}

void TestCameraView::barButtonsThroughTheXServer()
{
    openView();
    CameraPlayerItem *item = m_view->cameraScene()->mItem;
    CameraPlayerBtn *bar = m_view->mButtons;
    QCOMPARE(bar->geometry(), QRect(1496, 971, 342, 74));
    QCOMPARE(iconImage(bar->ui->toolButtonQuit), fileImage(":/resources/images/camera/quit_h.png"));
    QCOMPARE(iconImage(bar->ui->toolButtonRotate), fileImage(":/resources/images/camera/rotate_h.png"));
    auto click = [&](QToolButton *b) {
        const QPoint p = b->mapToGlobal(b->rect().center());
        return runXdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    };
    auto press = [&](QToolButton *b) {
        const QPoint p = b->mapToGlobal(b->rect().center());
        return runXdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "mousedown", "1"});
    };
    // Pressed pictures while the button is held, the normal ones after.
    QVERIFY(press(bar->ui->toolButtonRotate));
    QVERIFY(waitUntil(
        [&] { return iconImage(bar->ui->toolButtonRotate) == fileImage(":/resources/images/camera/rotate_n.png"); },
        3000));
    QVERIFY(runXdotool({"mouseup", "1"}));
    QVERIFY(waitUntil([&] { return item->rotation() == 90.0; }, 3000));
    QCOMPARE(iconImage(bar->ui->toolButtonRotate), fileImage(":/resources/images/camera/rotate_h.png"));

    QVERIFY(press(bar->ui->toolButtonReset));
    QVERIFY(waitUntil(
        [&] { return iconImage(bar->ui->toolButtonReset) == fileImage(":/resources/images/camera/reset_enable.png"); },
        3000));
    QVERIFY(runXdotool({"mouseup", "1"}));
    QVERIFY(waitUntil([&] { return !bar->mResetToNatural; }, 3000));
    QCOMPARE(item->scale(), 1.0);
    QCOMPARE(iconImage(bar->ui->toolButtonReset), fileImage(":/resources/images/camera/reset_h.png"));
    QVERIFY(press(bar->ui->toolButtonReset));
    QVERIFY(waitUntil(
        [&] { return iconImage(bar->ui->toolButtonReset) == fileImage(":/resources/images/camera/reset_n.png"); },
        3000));
    QVERIFY(runXdotool({"mouseup", "1"}));
    QVERIFY(waitUntil([&] { return bar->mResetToNatural; }, 3000));
    QCOMPARE(item->scale(), double(1920.0f / 1440.0f));

    QSignalSpy close(m_view, &CameraPlayerView::close);
    QVERIFY(click(bar->ui->toolButtonQuit));
    QVERIFY(close.wait(3000));
    QCOMPARE(close.size(), 1);
}

void TestCameraView::cameraPageScreenshot()
{
    openView();
    QTest::qWait(300);
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/resources/languages/bk_CN.qm")));
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/resources/languages/bk_EN.qm")));
    CameraPlayerBtn *bar = m_view->mButtons;

    QCoreApplication::installTranslator(&english);
    bar->retranslateUI();
    QCOMPARE(bar->ui->toolButtonQuit->text(), QStringLiteral("Exit"));
    QVERIFY(keepScreenshot(m_stack, QStringLiteral("camera_page_en")));
    QCoreApplication::removeTranslator(&english);

    QCoreApplication::installTranslator(&chinese);
    bar->retranslateUI();
    QCOMPARE(bar->ui->toolButtonQuit->text(), QStringLiteral("退出"));
    QVERIFY(keepScreenshot(m_stack, QStringLiteral("camera_page_zh")));
    // The status texts in Chinese.
    qputenv("BRASKO_TEST_CAMERA", "rawvideo:/nonexistent/camera.fifo");
    qputenv("BRASKO_TEST_CAMERA_OPTIONS", "video_size=640x480:pixel_format=bgr0");
    QSignalSpy error(m_view->cameraScene()->mItem, &CameraPlayerItem::openCameraError);
    m_view->stop();
    m_view->play();
    QVERIFY(m_view->cameraScene()->mTextItem->toPlainText().contains(QStringLiteral("正在打开摄像头...")));
    QVERIFY(error.wait(5000));
    QVERIFY(m_view->cameraScene()->mTextItem->toPlainText().contains(QStringLiteral("打开摄像头失败...")));
    QVERIFY(keepScreenshot(m_stack, QStringLiteral("camera_failed_zh")));
    QCoreApplication::removeTranslator(&chinese);
}

QTEST_MAIN(TestCameraView)
#include "test_cameraview.moc"
