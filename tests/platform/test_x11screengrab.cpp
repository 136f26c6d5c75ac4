#include "TestSupport.h"
#include "X11ScreenGrab.h"
#include "XvfbProcess.h"

#include <QElapsedTimer>
#include <QtTest>

#include <X11/Xlib.h>
#include <memory>
#include <signal.h>

namespace {
const qint64 kMs = 1000000;

// The pixel (red, green, blue) at a point of a picture.
QRgb pixelAt(const X11ScreenGrab::Picture &p, int x, int y)
{
    const uchar *px = p.data + y * p.stride + x * 4;
    return qRgb(px[2], px[1], px[0]);
}

// A window of one colour on the test's own X server, the pointer moved to a point.
class Scene
{
public:
    explicit Scene(const QString &display)
        : m_display(XOpenDisplay(display.toLocal8Bit().constData()))
    {}
    ~Scene()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display; }
    void window(const QRect &r, QRgb colour)
    {
        const Window w = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), r.x(), r.y(), uint(r.width()),
                                             uint(r.height()), 0, 0, colour & 0xffffff);
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        XChangeWindowAttributes(m_display, w, CWOverrideRedirect, &attributes);
        XMapRaised(m_display, w);
        XSync(m_display, False);
    }
    void pointerTo(const QPoint &p)
    {
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, p.x(), p.y());
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

// Whether a process is stopped (a machine too busy to run it, as the grab sees it).
bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
}
} // namespace

class TestX11ScreenGrab : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void picturesShowTheRegion_data();
    void picturesShowTheRegion();
    void pointerIsDrawnIn();
    void readTimesAreWhenTheServerRead_data();
    void readTimesAreWhenTheServerRead();
    void openingIsRefused_data();
    void openingIsRefused();
    void otherServers_data();
    void otherServers();
    void aServerGoneEndsTheGrab();

private:
    XvfbProcess m_xvfb;
    std::unique_ptr<Scene> m_scene;
};

void TestX11ScreenGrab::initTestCase()
{
    QVERIFY(m_xvfb.start(QStringLiteral("320x240x24")));
    // The windows live as long as their connection.
    m_scene = std::make_unique<Scene>(m_xvfb.displayName());
    QVERIFY(m_scene->isOpen());
    m_scene->window(QRect(0, 0, 320, 240), qRgb(0, 0, 0));
    m_scene->window(QRect(40, 30, 100, 50), qRgb(200, 30, 60));
    // The pointer out of the way (its picture is drawn in).
    m_scene->pointerTo(QPoint(310, 230));
}

void TestX11ScreenGrab::cleanupTestCase()
{
    m_scene.reset();
    QVERIFY(m_xvfb.end());
}

void TestX11ScreenGrab::picturesShowTheRegion_data()
{
    QTest::addColumn<QRect>("region");
    QTest::newRow("the whole screen") << QRect(0, 0, 320, 240);
    QTest::newRow("a region from 30,20") << QRect(30, 20, 200, 100);
    QTest::newRow("the screen's last pixels") << QRect(300, 220, 20, 20);
}

void TestX11ScreenGrab::picturesShowTheRegion()
{
    QFETCH(QRect, region);
    X11ScreenGrab grab;
    QString error;
    QVERIFY2(grab.open(m_xvfb.displayName(), region, &error), qPrintable(error));
    QVERIFY(grab.sharesMemory());
    X11ScreenGrab::Picture picture;
    QVERIFY(grab.grab(&picture));
    QCOMPARE(QSize(picture.width, picture.height), region.size());
    const QRect red(40, 30, 100, 50);
    for (int y = 0; y < region.height(); y += 3) {
        for (int x = 0; x < region.width(); x += 3) {
            const QPoint at = region.topLeft() + QPoint(x, y);
            if (QRect(300, 220, 20, 20).contains(at))
                continue; // the pointer's corner
            const QRgb expected = red.contains(at) ? qRgb(200, 30, 60) : qRgb(0, 0, 0);
            if (pixelAt(picture, x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("screen point %1,%2: %3, expected %4")
                                     .arg(at.x())
                                     .arg(at.y())
                                     .arg(pixelAt(picture, x, y), 0, 16)
                                     .arg(expected, 0, 16)));
        }
    }
}

void TestX11ScreenGrab::pointerIsDrawnIn()
{
    // The pointer over the red window shows in the picture where it is, and only there.
    Scene &scene = *m_scene;
    X11ScreenGrab grab;
    QString error;
    QVERIFY2(grab.open(m_xvfb.displayName(), QRect(20, 20, 200, 100), &error), qPrintable(error));
    const auto changedPixels = [&](const QPoint &pointer, QRect *where) {
        scene.pointerTo(pointer);
        X11ScreenGrab::Picture picture;
        if (!grab.grab(&picture))
            return -1;
        int changed = 0;
        for (int y = 10; y < 60; ++y) {
            for (int x = 20; x < 120; ++x) {
                if (pixelAt(picture, x, y) != qRgb(200, 30, 60)) {
                    ++changed;
                    *where |= QRect(x + 20, y + 20, 1, 1);
                }
            }
        }
        return changed;
    };
    QRect where;
    QVERIFY(changedPixels(QPoint(90, 55), &where) > 10);
    QVERIFY2(where.contains(QPoint(90, 55)) || where.adjusted(-2, -2, 2, 2).contains(QPoint(90, 55)),
             qPrintable(QStringLiteral("the pointer at 90,55 drawn over %1,%2 %3x%4")
                            .arg(where.x())
                            .arg(where.y())
                            .arg(where.width())
                            .arg(where.height())));
    QVERIFY(where.width() < 40 && where.height() < 40);
    QRect none;
    QCOMPARE(changedPixels(QPoint(310, 230), &none), 0);
}

void TestX11ScreenGrab::readTimesAreWhenTheServerRead_data()
{
    // Held (ms) before the server reads, or after it read before the answer is taken.
    QTest::addColumn<int>("serverHeldMs");
    QTest::addColumn<int>("answerTakenAfterMs");
    QTest::newRow("answered at once") << 0 << 0;
    QTest::newRow("the answer taken 500 ms after the read") << 0 << 500;
    QTest::newRow("the server held 500 ms before the read") << 500 << 0;
}

void TestX11ScreenGrab::readTimesAreWhenTheServerRead()
{
    QFETCH(int, serverHeldMs);
    QFETCH(int, answerTakenAfterMs);
    X11ScreenGrab grab;
    QString error;
    QVERIFY2(grab.open(m_xvfb.displayName(), QRect(0, 0, 320, 240), &error), qPrintable(error));
    // Quick answers first: they tell the server's clock.
    X11ScreenGrab::Picture picture;
    for (int i = 0; i < 5; ++i)
        QVERIFY(grab.grab(&picture));
    const pid_t server = pid_t(m_xvfb.pid());
    if (serverHeldMs > 0) {
        QCOMPARE(kill(server, SIGSTOP), 0);
        QVERIFY(waitUntil([&] { return isStopped(server); }, 10000));
    }
    grab.ask();
    QThread::msleep(ulong(serverHeldMs + answerTakenAfterMs));
    if (serverHeldMs > 0)
        QCOMPARE(kill(server, SIGCONT), 0);
    QVERIFY(grab.collect(&picture));
    const auto ms = [&](qint64 ns) { return double(ns - picture.askedNs) / kMs; };
    const QString times = QStringLiteral("asked at 0, read from %1 to %2 ms, answered at %3 ms")
                              .arg(ms(picture.readFromNs))
                              .arg(ms(picture.readToNs))
                              .arg(ms(picture.backNs));
    QVERIFY2(picture.askedNs <= picture.readFromNs && picture.readFromNs <= picture.readToNs &&
                 picture.readToNs <= picture.backNs,
             qPrintable(times));
    QVERIFY2(picture.backNs - picture.askedNs >= (serverHeldMs + answerTakenAfterMs) * kMs, qPrintable(times));
    // The read is placed where the server made it: after a hold of the server, before an answer
    // left waiting. A loaded machine has 200 ms for the read itself.
    QVERIFY2(picture.readFromNs - picture.askedNs >= (serverHeldMs - 2) * kMs, qPrintable(times));
    QVERIFY2(picture.backNs - picture.readToNs >= (answerTakenAfterMs - 200) * kMs, qPrintable(times));
    QVERIFY2(picture.readToNs - picture.readFromNs <= 200 * kMs, qPrintable(times));
}

void TestX11ScreenGrab::openingIsRefused_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a display that is not there")
        << QStringLiteral(":4999") << QRect(0, 0, 10, 10) << QStringLiteral("cannot open the display :4999");
    QTest::newRow("a region past the screen's right edge")
        << QString() << QRect(300, 0, 21, 10) << QStringLiteral("is not on the screen");
    QTest::newRow("a region above the screen")
        << QString() << QRect(0, -1, 10, 10) << QStringLiteral("is not on the screen");
    QTest::newRow("an empty region") << QString() << QRect(0, 0, 0, 10) << QStringLiteral("is not on the screen");
}

void TestX11ScreenGrab::openingIsRefused()
{
    QFETCH(QString, display);
    QFETCH(QRect, region);
    QFETCH(QString, reason);
    X11ScreenGrab grab;
    QString error;
    QVERIFY(!grab.open(display.isEmpty() ? m_xvfb.displayName() : display, region, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    X11ScreenGrab::Picture picture;
    QVERIFY(!grab.grab(&picture));
}

void TestX11ScreenGrab::otherServers_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("sharesMemory");
    // The pixels come in the answers where the server offers no shared memory.
    QTest::newRow("no shared memory") << QStringLiteral("160x120x24")
                                      << QStringList{QStringLiteral("-extension"), QStringLiteral("MIT-SHM")} << true
                                      << false;
    QTest::newRow("32-bit pixels with shared memory") << QStringLiteral("160x120x24") << QStringList() << true << true;
    QTest::newRow("16-bit pixels") << QStringLiteral("160x120x16") << QStringList() << false << false;
}

void TestX11ScreenGrab::otherServers()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, arguments);
    QFETCH(bool, opens);
    QFETCH(bool, sharesMemory);
    XvfbProcess xvfb;
    QVERIFY(xvfb.start(screen, arguments));
    Scene scene(xvfb.displayName());
    QVERIFY(scene.isOpen());
    scene.window(QRect(0, 0, 160, 120), qRgb(0, 0, 0));
    scene.window(QRect(10, 10, 50, 40), qRgb(20, 220, 90));
    scene.pointerTo(QPoint(150, 110));
    X11ScreenGrab grab;
    QString error;
    QCOMPARE(grab.open(xvfb.displayName(), QRect(0, 0, 160, 120), &error), opens);
    if (!opens) {
        QVERIFY2(error.contains(QStringLiteral("not 32-bit")), qPrintable(error));
        return;
    }
    QCOMPARE(grab.sharesMemory(), sharesMemory);
    X11ScreenGrab::Picture picture;
    QVERIFY(grab.grab(&picture));
    QCOMPARE(pixelAt(picture, 30, 30), qRgb(20, 220, 90));
    QCOMPARE(pixelAt(picture, 100, 30), qRgb(0, 0, 0));
    QVERIFY(picture.askedNs <= picture.readToNs && picture.readToNs <= picture.backNs);
}

void TestX11ScreenGrab::aServerGoneEndsTheGrab()
{
    XvfbProcess xvfb;
    QVERIFY(xvfb.start(QStringLiteral("160x120x24")));
    X11ScreenGrab grab;
    QString error;
    QVERIFY2(grab.open(xvfb.displayName(), QRect(0, 0, 160, 120), &error), qPrintable(error));
    X11ScreenGrab::Picture picture;
    QVERIFY(grab.grab(&picture));
    QVERIFY(xvfb.end());
    QVERIFY(!grab.grab(&picture));
}

QTEST_GUILESS_MAIN(TestX11ScreenGrab)
#include "test_x11screengrab.moc"
