// A picture of the web (a head image), fetched from the storage stand-in's public bucket: a
// JPEG whose scans are repeated is refused at once while the event loop goes on; one as an
// encoder writes it is shown.
#include "PictureReader.h"
#include "PixmapTools.h"
#include "ScanBomb.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <ctime>

namespace {
// CPU time of a clock (the process's, or the calling thread's), in milliseconds.
qint64 cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
} // namespace

class TestPixmapTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void downloadedPicture_data();
    void downloadedPicture();

private:
    TestAppDir m_app;
    QTemporaryDir m_store;
    LocalServerProcess m_storage;
};

void TestPixmapTools::initTestCase()
{
    QVERIFY(m_storage.startObjectStorage(m_store.path(), QStringLiteral("BRASKOTESTKEY001"),
                                         QStringLiteral("BraskoTestSecret0123456789wxyz")));
}

void TestPixmapTools::downloadedPicture_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QSize>("shown"); // invalid: refused
    QTest::newRow("a progressive head image") << scanbomb::progressiveJpeg(QSize(320, 240)) << QSize(320, 240);
    // 50,000 scans of 1500 x 1500 in 2 MB (within a head image's 8 MB): seconds of decoding.
    QTest::newRow("its smallest scan repeated 50,000 times")
        << scanbomb::withScans(scanbomb::progressiveJpeg(QSize(1500, 1500)), 50000) << QSize();
}

void TestPixmapTools::downloadedPicture()
{
    QFETCH(QByteArray, picture);
    QFETCH(QSize, shown);
    QVERIFY(picture.size() < PixmapTools::kMaxPixmapBytes);
    const QString key =
        QStringLiteral("head/%1.jpg").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(writeFile(m_store.filePath(QStringLiteral("braskosave/") + key), picture));
    const int logStart = appLog(m_app.path()).size();

    // What the fetch cost: the process's CPU time and the GUI thread's (figures a busy machine
    // does not stretch), and whether the event loop went on meanwhile.
    const qint64 processBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const qint64 guiBefore = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer clock;
    clock.start();
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    QPixmap out(3, 3);
    out.fill(Qt::black);
    PixmapTools::downloadPixmap(m_storage.baseUrl() + QStringLiteral("/braskosave/") + key, &out, 30000);
    const qint64 took = clock.elapsed();
    const qint64 processCpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const qint64 guiCpu = cpuMs(CLOCK_THREAD_CPUTIME_ID) - guiBefore;
    timer.stop();

    QCOMPARE(out.size(), shown.isValid() ? shown : QSize(3, 3));
    if (shown.isValid())
        return;
    // Decoding it takes seconds of CPU; its refusal a small part of one, and the GUI thread only
    // takes the answer (its network set-up now and then half a second under the sanitizers).
    QVERIFY2(processCpu < 1000, qPrintable(QString::number(processCpu)));
    QVERIFY2(guiCpu < 1000, qPrintable(QString::number(guiCpu)));
    if (took >= 50)
        QVERIFY2(ticks > 0, qPrintable(QString::number(took)));
    const QString line =
        QStringLiteral("downloaded picture skipped: more than %1 scans to decode").arg(PictureReader::maxScans);
    QVERIFY2(appLog(m_app.path()).mid(logStart).contains(line.toUtf8()), qPrintable(line));
}

QTEST_MAIN(TestPixmapTools)
#include "test_pixmaptools.moc"
