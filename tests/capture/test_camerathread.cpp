// The camera capture thread: which camera it opens, the size of its pictures, a test source
// read end to end, a failed open, quick restarts and the newest picture winning.
#include "CaptureDeviceList.h"
#include "OpenCameraThread.h"
#include "ScreenGeometry.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
CaptureDevice camera(const QString &description, bool isScreen = false)
{
    CaptureDevice d;
    d.description = description;
    d.device = QStringLiteral("/dev/video-") + description;
    d.inputFormat = QStringLiteral("video4linux2");
    d.isScreen = isScreen;
    return d;
}

const char kTestSource[] = "lavfi:testsrc2=size=640x480:rate=30,realtime";
} // namespace

class TestCameraThread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cameraChoice_data();
    void cameraChoice();
    void testSourceFromEnvironment();
    void outputSize_data();
    void outputSize();
    void testSourceDeliversScaledPictures_data();
    void testSourceDeliversScaledPictures();
    void failedOpenIsReportedAndLogged_data();
    void failedOpenIsReportedAndLogged();
    void quickRestartsReopen();
    void busyGuiGetsOnlyTheNewestPicture();

private:
    TestAppDir m_appDir;
};

void TestCameraThread::initTestCase()
{
    QVERIFY(writeUnreachableDeployment(m_appDir.path()));
    ScreenGeometry::setScreenGeometryOverride(QRect(0, 0, 1920, 1080));
}

void TestCameraThread::cleanup()
{
    CaptureDeviceList::clearOverride();
    qunsetenv("BRASKO_TEST_CAMERA");
    qunsetenv("BRASKO_TEST_CAMERA_OPTIONS");
    qunsetenv("BRASKO_TEST_CAMERA_NAME");
}

void TestCameraThread::cameraChoice_data()
{
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("no camera") << QStringList() << QString();
    QTest::newRow("one camera") << QStringList{"A"} << "A";
    QTest::newRow("several: the last plain one") << QStringList{"A", "B Screen", "C Virtual", "D"} << "D";
    QTest::newRow("plain ones around others") << QStringList{"A", "D", "USB Virtual Camera"} << "D";
    QTest::newRow("screen source only") << QStringList{"screen-capture-recorder"} << QString();
    QTest::newRow("screen source excluded") << QStringList{"HD Webcam", "screen-capture-recorder"} << "HD Webcam";
    QTest::newRow("case ignored") << QStringList{"SCREEN grab", "virtual cam"} << QString();
}

void TestCameraThread::cameraChoice()
{
    QFETCH(QStringList, descriptions);
    QFETCH(QString, chosen);
    QList<CaptureDevice> list;
    for (const QString &d : descriptions)
        list.append(camera(d, d == QLatin1String("screen-capture-recorder")));
    CaptureDeviceList::setOverride(list);
    QCOMPARE(OpenCameraThread::cameraDescription(), chosen);
    const CaptureDevice d = OpenCameraThread::chooseCamera(list);
    QCOMPARE(d.description, chosen);
    QCOMPARE(d.device.isEmpty(), chosen.isEmpty());
}

void TestCameraThread::testSourceFromEnvironment()
{
    qputenv("BRASKO_TEST_CAMERA", "rawvideo:/tmp/camera.fifo");
    qputenv("BRASKO_TEST_CAMERA_OPTIONS", "video_size=640x480:pixel_format=bgr0:framerate=30");
    CaptureDevice d;
    QVERIFY(CaptureDeviceList::testSource(&d));
    QCOMPARE(d.inputFormat, QStringLiteral("rawvideo"));
    QCOMPARE(d.device, QStringLiteral("/tmp/camera.fifo"));
    QCOMPARE(d.description, QStringLiteral("Brasko test camera"));
    QCOMPARE(d.options.size(), 3);
    QCOMPARE(d.options.at(1).first, QStringLiteral("pixel_format"));
    QCOMPARE(d.options.at(1).second, QStringLiteral("bgr0"));
    // The test source comes last, so it is the camera chosen.
    const QList<CaptureDevice> all = CaptureDeviceList::devices();
    QVERIFY(!all.isEmpty());
    QCOMPARE(all.last().device, QStringLiteral("/tmp/camera.fifo"));
    QCOMPARE(OpenCameraThread::cameraDescription(), QStringLiteral("Brasko test camera"));

    // A lavfi graph keeps its own colons.
    qputenv("BRASKO_TEST_CAMERA", kTestSource);
    qunsetenv("BRASKO_TEST_CAMERA_OPTIONS");
    QVERIFY(CaptureDeviceList::testSource(&d));
    QCOMPARE(d.inputFormat, QStringLiteral("lavfi"));
    QCOMPARE(d.device, QStringLiteral("testsrc2=size=640x480:rate=30,realtime"));
    QVERIFY(d.options.isEmpty());

    for (const char *bad : {"", "lavfi", "lavfi:", ":x"}) {
        qputenv("BRASKO_TEST_CAMERA", bad);
        QVERIFY2(!CaptureDeviceList::testSource(&d), bad);
    }
    qputenv("BRASKO_TEST_CAMERA", "rawvideo:/tmp/x");
    qputenv("BRASKO_TEST_CAMERA_OPTIONS", "video_size");
    QVERIFY(!CaptureDeviceList::testSource(&d));
}

void TestCameraThread::outputSize_data()
{
    QTest::addColumn<QSize>("cameraSize");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("640x480 on 1080") << QSize(640, 480) << 1080 << QSize(1440, 1080);
    QTest::newRow("1280x720 on 1080") << QSize(1280, 720) << 1080 << QSize(1920, 1080);
    QTest::newRow("1920x1080 on 1080") << QSize(1920, 1080) << 1080 << QSize(1920, 1080);
    QTest::newRow("800x600 on 1080") << QSize(800, 600) << 1080 << QSize(1440, 1080);
    QTest::newRow("352x288 on 1080 (truncated)") << QSize(352, 288) << 1080 << QSize(1320, 1080);
    QTest::newRow("1280x720 on 768") << QSize(1280, 720) << 768 << QSize(1365, 768);
    QTest::newRow("unknown size") << QSize(0, 0) << 1080 << QSize();
    QTest::newRow("no height") << QSize(640, 0) << 1080 << QSize();
}

void TestCameraThread::outputSize()
{
    QFETCH(QSize, cameraSize);
    QFETCH(int, screenHeight);
    QFETCH(QSize, expected);
    QCOMPARE(OpenCameraThread::outputSize(cameraSize, screenHeight), expected);
}

void TestCameraThread::testSourceDeliversScaledPictures_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("640x480") << QByteArray(kTestSource) << QSize(1440, 1080);
    QTest::newRow("1280x720") << QByteArray("lavfi:testsrc2=size=1280x720:rate=30,realtime") << QSize(1920, 1080);
}

void TestCameraThread::testSourceDeliversScaledPictures()
{
    QFETCH(QByteArray, source);
    QFETCH(QSize, expected);
    qputenv("BRASKO_TEST_CAMERA", source);
    auto *thread = new OpenCameraThread(nullptr);
    QPointer<OpenCameraThread> guard(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QSignalSpy status(thread, &OpenCameraThread::sig_returnStatus);
    QList<QImage> frames;
    connect(thread, &OpenCameraThread::sig_frameReady, this, [&] { frames.append(thread->takeLatestFrame()); });
    QElapsedTimer t;
    t.start();
    thread->start();
    QVERIFY(waitUntil([&] { return frames.size() >= 10; }, 10000));
    qInfo() << "first 10 pictures after" << t.elapsed() << "ms";
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first().toBool(), true);
    for (const QImage &f : frames) {
        QCOMPARE(f.size(), expected);
        QCOMPARE(f.format(), QImage::Format_RGB32);
    }
    // The pictures are the test picture, not blank.
    QVERIFY(frames.last().pixel(10, 10) != frames.last().pixel(expected.width() / 2, expected.height() / 2));
    thread->stop(true);
    QVERIFY(waitUntil([&] { return guard.isNull(); }, 3000));
}

void TestCameraThread::failedOpenIsReportedAndLogged_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("noCamera");
    QTest::newRow("no camera") << QByteArray() << true;
    QTest::newRow("only the screen source") << QByteArray() << false;
    QTest::newRow("missing device") << QByteArray("rawvideo:/nonexistent/camera.fifo") << false;
    QTest::newRow("unknown input") << QByteArray("nosuchinput:x") << false;
}

void TestCameraThread::failedOpenIsReportedAndLogged()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, noCamera);
    if (!source.isEmpty()) {
        qputenv("BRASKO_TEST_CAMERA", source);
        qputenv("BRASKO_TEST_CAMERA_OPTIONS", "video_size=640x480:pixel_format=bgr0");
    } else if (noCamera) {
        CaptureDeviceList::setOverride({});
    } else {
        CaptureDeviceList::setOverride({camera(QStringLiteral("screen-capture-recorder"), true)});
    }
    const int logLines = appLog(m_appDir.path()).count("Couldn't open input stream.");
    auto *thread = new OpenCameraThread(nullptr);
    QPointer<OpenCameraThread> guard(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QSignalSpy status(thread, &OpenCameraThread::sig_returnStatus);
    QSignalSpy frames(thread, &OpenCameraThread::sig_frameReady);
    thread->start();
    QVERIFY(waitUntil([&] { return guard.isNull(); }, 5000));
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first().toBool(), false);
    QCOMPARE(frames.size(), 0);
    QCOMPARE(appLog(m_appDir.path()).count("Couldn't open input stream."), logLines + 1);
}

void TestCameraThread::quickRestartsReopen()
{
    qputenv("BRASKO_TEST_CAMERA", kTestSource);
    QPointer<OpenCameraThread> previous;
    for (int cycle = 0; cycle < 20; ++cycle) {
        auto *thread = new OpenCameraThread(nullptr);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        QSignalSpy status(thread, &OpenCameraThread::sig_returnStatus);
        int frames = 0;
        connect(thread, &OpenCameraThread::sig_frameReady, this, [&] {
            if (!thread->takeLatestFrame().isNull())
                ++frames;
        });
        // The previous start is told to stop only now: both exist for a moment.
        if (previous)
            previous->stop(true);
        thread->start();
        QVERIFY2(waitUntil([&] { return frames > 0; }, 5000), qPrintable(QString::number(cycle)));
        QCOMPARE(status.size(), 1);
        QVERIFY(status.first().first().toBool());
        disconnect(thread, &OpenCameraThread::sig_frameReady, this, nullptr);
        previous = thread;
    }
    previous->stop(true);
    QVERIFY(waitUntil([&] { return previous.isNull(); }, 3000));
}

void TestCameraThread::busyGuiGetsOnlyTheNewestPicture()
{
    qputenv("BRASKO_TEST_CAMERA", kTestSource);
    auto *thread = new OpenCameraThread(nullptr);
    QPointer<OpenCameraThread> guard(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QList<QImage> frames;
    connect(thread, &OpenCameraThread::sig_frameReady, this, [&] { frames.append(thread->takeLatestFrame()); });
    thread->start();
    QVERIFY(waitUntil([&] { return !frames.isEmpty(); }, 5000));
    frames.clear();
    // The GUI thread is busy for a second: about 30 pictures come meanwhile.
    QThread::msleep(1000);
    QCoreApplication::processEvents();
    QCOMPARE(frames.size(), 1);
    // And the delivery goes on at the source's pace.
    QVERIFY(waitUntil([&] { return frames.size() >= 10; }, 3000));
    thread->stop(true);
    QVERIFY(waitUntil([&] { return guard.isNull(); }, 3000));
}

QTEST_MAIN(TestCameraThread)
#include "test_camerathread.moc"
