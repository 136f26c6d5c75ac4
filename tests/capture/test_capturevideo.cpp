// Where the screen source places a picture whose exchange with the X server was held up: the
// screen changes between two grabs, and the next grab's answer is held after the server read
// the screen, or the server itself is stopped before it reads.
#include "CaptureVideo.h"
#include "ScreenGeometry.h"
#include "ScreenGrabInput.h"
#include "TakeSupport.h"
#include "TestSupport.h"
#include "XConnectionRelay.h"
#include "XvfbProcess.h"

#include <QDateTime>
#include <QtTest>

#include <X11/Xlib.h>
#include <memory>

namespace {
const qint64 kFrameMs = 67;
// How much later than the requests a busy server may read the screen.
const qint64 kSlackMs = 500;
const int kWidth = 320;
const int kHeight = 240;

struct Shown
{
    qint64 at = -1;
    bool bright = false;
};

// Every queued picture's time and whether its top-left corner is bright (away from the pointer,
// which the X server shows in the middle of the screen).
QVector<Shown> takeEveryPicture(CaptureVideo *video)
{
    QVector<Shown> shown;
    // The luma plane comes first.
    takeEveryQueuedPicture(video, [&shown](const CapturedFrame &f) {
        shown.append({f.msecsSinceEpoch, f.data[10 * kWidth + 10] > 128});
    });
    return shown;
}
} // namespace

class TestCaptureVideo : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void picturesStandForWhenTheServerReadThem_data();
    void picturesStandForWhenTheServerReadThem();
};

void TestCaptureVideo::cleanup()
{
    ScreenGrabInput::setOverride(QString(), QString());
    ScreenGeometry::setScreenGeometryOverride(QRect());
}

void TestCaptureVideo::picturesStandForWhenTheServerReadThem_data()
{
    QTest::addColumn<int>("hold");
    QTest::addColumn<int>("holdMs");
    QTest::newRow("answered at once") << int(XConnectionRelay::NoHold) << 0;
    QTest::newRow("the answer held a second after the read") << int(XConnectionRelay::HoldAnswers) << 1000;
    QTest::newRow("the server stopped a second before the read") << int(XConnectionRelay::StopServer) << 1000;
}

void TestCaptureVideo::picturesStandForWhenTheServerReadThem()
{
    // A picture stands for the frame of when the server read the screen: an answer that reaches
    // the program late moves it nowhere; a read the server makes late places it late.
    QFETCH(int, hold);
    QFETCH(int, holdMs);
    XvfbProcess xvfb;
    QVERIFY(xvfb.start(QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight)));
    XConnectionRelay relay;
    QVERIFY(relay.start(xvfb.display(), xvfb.pid()));
    const std::unique_ptr<Display, int (*)(Display *)> connection(
        XOpenDisplay(xvfb.displayName().toLocal8Bit().constData()), &XCloseDisplay);
    Display *direct = connection.get();
    QVERIFY(direct);
    const Window root = DefaultRootWindow(direct);
    XSetWindowBackground(direct, root, BlackPixel(direct, DefaultScreen(direct)));
    XClearWindow(direct, root);
    XSync(direct, False);

    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, kWidth, kHeight));
    ScreenGrabInput::setOverride(QStringLiteral("x11grab"), relay.displayName() + QStringLiteral("+0,0"));
    CaptureVideo video;
    QVERIFY(video.open());
    QVERIFY(video.start());
    // Quick exchanges first: they tie the server's clock to the program's.
    QVERIFY(waitUntil([&] { return video.frameCount() >= 10; }, kWorkTimeoutMs));
    video.clearFrames();

    qint64 changedFromMs = -1;
    qint64 changedToMs = -1;
    relay.arm(
        [&] {
            changedFromMs = QDateTime::currentMSecsSinceEpoch();
            XSetWindowBackground(direct, root, WhitePixel(direct, DefaultScreen(direct)));
            XClearWindow(direct, root);
            XSync(direct, False);
            changedToMs = QDateTime::currentMSecsSinceEpoch();
        },
        XConnectionRelay::Hold(hold), holdMs);
    const bool passed = waitUntil(
        [&] {
            const qint64 at = relay.requestsPassedMs();
            return at >= 0 && video.newestTime() > at + holdMs + 4 * kFrameMs;
        },
        kWorkTimeoutMs);
    QVERIFY(video.stop());
    relay.end();
    QVERIFY(passed);

    const qint64 requestsMs = relay.requestsPassedMs();
    const QVector<Shown> shown = takeEveryPicture(&video);
    video.releaseBuffers();
    qint64 first = -1;
    QStringList times;
    for (const Shown &s : shown) {
        if (s.bright && first < 0)
            first = s.at;
        times << QStringLiteral("%1%2").arg(s.at - requestsMs).arg(s.bright ? QStringLiteral("*") : QString());
    }
    // Read no earlier than the change (or the server's resumption) and, even on a busy server, well
    // before the answer that was held came: the picture goes to the last frame begun by its
    // read's end or to the frame it was due for, at most a frame before.
    const qint64 readFromMs = hold == XConnectionRelay::StopServer ? requestsMs + holdMs : changedFromMs;
    const qint64 readByMs = (hold == XConnectionRelay::StopServer ? requestsMs + holdMs : requestsMs) + kSlackMs;
    const QString message =
        QStringLiteral("the screen changed %1..%2 ms, the next requests passed on at 0, held %3 ms (%4 bytes "
                       "held); the first bright picture at %5 ms; the pictures (* bright): %6")
            .arg(changedFromMs - requestsMs)
            .arg(changedToMs - requestsMs)
            .arg(holdMs)
            .arg(relay.heldAnswerBytes())
            .arg(first - requestsMs)
            .arg(times.join(QLatin1Char(' ')));
    qInfo().noquote() << message;
    QVERIFY2(first >= 0 && changedToMs <= requestsMs, qPrintable(message));
    QVERIFY2(first >= readFromMs - kFrameMs - 5 && first <= readByMs, qPrintable(message));
    if (hold == XConnectionRelay::HoldAnswers)
        QVERIFY2(relay.heldAnswerBytes() > 0, qPrintable(message));
}

QTEST_GUILESS_MAIN(TestCaptureVideo)
#include "test_capturevideo.moc"
