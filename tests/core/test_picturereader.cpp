// Pictures from outside are decoded only when their work is bounded before decoding: their
// kind by their first bytes, their decoded size from the header, a JPEG's scans from its
// markers; a picture file is read only when it is a regular file. Decoding runs on workers.
#include "JpegScanCount.h"
#include "PictureDecoder.h"
#include "PictureReader.h"
#include "ScanBomb.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <QThread>
#include <QtTest>

#include <memory>

class TestPictureReader : public QObject
{
    Q_OBJECT
private slots:
    void readFile_data();
    void readFile();
    void fromData();
    void scans_data();
    void scans();
    void kinds_data();
    void kinds();
    void decodedOnAWorker();
};

namespace {
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    image.fill(QColor(30, 120, 200));
    return image;
}
} // namespace

void TestPictureReader::readFile_data()
{
    QTest::addColumn<QByteArray>("content"); // "fifo": a FIFO in the file's place
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("followLinks");
    QTest::addColumn<qint64>("bytes"); // measured from the header, -1 for none
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<QString>("why");
    QTest::addColumn<qint64>("fileBytes"); // the file grown (sparse) to this size, 0 for as it is
    const QByteArray png = encoded(filled(7, 5, QImage::Format_RGB32), "PNG");
    const qint64 pagePicture = PictureReader::pagePictureBytes;
    QTest::newRow("a PNG") << png << false << false << qint64(7 * 5 * 4) << QSize(7, 5) << "" << qint64(0);
    QTest::newRow("a JPEG") << encoded(filled(9, 4, QImage::Format_RGB32), "JPG") << false << false << qint64(9 * 4 * 4)
                            << QSize(9, 4) << "" << qint64(0);
    QTest::newRow("a PNG of 16 bits a channel: 8 bytes a pixel")
        << encoded(filled(6, 3, QImage::Format_RGBA64), "PNG") << false << false << qint64(6 * 3 * 8) << QSize(6, 3)
        << "" << qint64(0);
    QTest::newRow("a photo's header: within, and not decoded")
        << pngHeaderOnly(12032, 9024) << false << false << qint64(12032) * 9024 * 4 << QSize() << "not decoded"
        << qint64(0);
    QTest::newRow("20000 x 20000: over the bound, never decoded")
        << pngHeaderOnly(20000, 20000) << false << false << qint64(20000) * 20000 * 4 << QSize()
        << QStringLiteral("20000 x 20000 takes 1525.9 MB decoded, more than %1 MB")
               .arg(QString::number(pagePicture / 1048576.0, 'f', 1))
        << qint64(0);
    QTest::newRow("a small picture in a file beyond the bound: never read")
        << png << false << false << qint64(-1) << QSize()
        << QStringLiteral("the file takes 600.0 MB, more than %1 MB")
               .arg(QString::number(pagePicture / 1048576.0, 'f', 1))
        << qint64(600) * 1048576;
    QTest::newRow("not a picture") << QByteArray("plain words") << false << false << qint64(-1) << QSize()
                                   << "not a picture of a kind read here" << qint64(0);
    QTest::newRow("a FIFO") << QByteArray("fifo") << false << false << qint64(-1) << QSize() << "a FIFO" << qint64(0);
    QTest::newRow("through a link, refused") << png << true << false << qint64(-1) << QSize() << "a link" << qint64(0);
    QTest::newRow("through a link, followed")
        << png << true << true << qint64(7 * 5 * 4) << QSize(7, 5) << "" << qint64(0);
}

void TestPictureReader::readFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, throughLink);
    QFETCH(bool, followLinks);
    QFETCH(qint64, bytes);
    QFETCH(QSize, decoded);
    QFETCH(QString, why);
    QFETCH(qint64, fileBytes);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    const std::unique_ptr<FifoTrap> fifo = placeAt(file, QString::fromLatin1(content), content);
    QVERIFY(QFileInfo::exists(file));
    if (fileBytes)
        QVERIFY(QFile::resize(file, fileBytes));
    QString path = file;
    if (throughLink) {
        path = dir.filePath(QStringLiteral("link.png"));
        QVERIFY(QFile::link(file, path));
    }
    const FileTrust::Links links = followLinks ? FileTrust::FollowLinks : FileTrust::RefuseLinks;

    qint64 measured = -1;
    QString reason;
    QCOMPARE(PictureReader::measureFile(path, links, PictureReader::pagePictureBytes, &measured, &reason),
             bytes >= 0 && bytes <= PictureReader::pagePictureBytes && fileBytes <= PictureReader::pagePictureBytes);
    QVERIFY2(why.isEmpty() || why == QLatin1String("not decoded") || reason.startsWith(why), qPrintable(reason));
    QCOMPARE(measured, bytes);
    QByteArray read;
    const QImage image = PictureReader::readFile(path, links, PictureReader::pagePictureBytes, &read, &reason);
    QCOMPARE(image.isNull() ? QSize() : image.size(), decoded);
    QVERIFY2(why.isEmpty() ? reason.isEmpty() : reason.startsWith(why), qPrintable(reason));
    // The file's bytes come with the picture only.
    QCOMPARE(read, decoded.isValid() ? content : QByteArray());
    if (fifo)
        QVERIFY(!fifo->released());
}

// Bytes of the web (a head image) are bounded as a file is.
void TestPictureReader::fromData()
{
    const QByteArray large = encoded(filled(4000, 4000, QImage::Format_RGB32), "PNG");
    QString why;
    QVERIFY(PictureReader::fromData(large, PictureReader::headImageBytes, &why).isNull());
    QCOMPARE(why, QStringLiteral("4000 x 4000 takes 61.0 MB decoded, more than 16.0 MB"));
    const QImage within = PictureReader::fromData(large, PictureReader::pagePictureBytes, &why);
    QCOMPARE(within.size(), QSize(4000, 4000));
    QCOMPARE(within.pixelColor(3999, 3999), QColor(30, 120, 200));
}

namespace {
// jpeg with fill bytes and a stray byte before each of its markers after the first, as a
// decoder passes over them.
QByteArray withNoiseBeforeMarkers(const QByteArray &jpeg)
{
    QByteArray out = jpeg.left(2);
    for (int i = 2; i < jpeg.size(); ++i) {
        const bool marker = quint8(jpeg.at(i)) == 0xFF && i + 1 < jpeg.size() && quint8(jpeg.at(i + 1)) == 0xDA;
        if (marker)
            out += QByteArray("\x00\xff\xff", 3);
        out += jpeg.at(i);
    }
    return out;
}
} // namespace

void TestPictureReader::scans_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<bool>("taken");
    const QByteArray camera = scanbomb::progressiveJpeg(QSize(640, 480));
    QCOMPARE(scanbomb::scansOf(camera), 10);
    const int most = PictureReader::maxScans;
    QTest::newRow("as the common encoder writes it: 10 scans") << camera << true;
    QTest::newRow("at the bound") << scanbomb::withScans(camera, most) << true;
    QTest::newRow("one scan beyond") << scanbomb::withScans(camera, most + 1) << false;
    QTest::newRow("one scan beyond, with fill and stray bytes before the scans")
        << withNoiseBeforeMarkers(scanbomb::withScans(camera, most + 1)) << false;
    // A picture of 4000 x 4000 whose smallest scan is written again: seconds for a decoder.
    QTest::newRow("10,000 scans of 4000 x 4000")
        << scanbomb::withScans(scanbomb::progressiveJpeg(QSize(4000, 4000)), 10000) << false;
}

// A JPEG's scans are counted from its markers before anything is decoded: beyond the bound it is
// refused at once, by every reader (bytes from the web, a file), as a picture too large is.
void TestPictureReader::scans()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(bool, taken);
    QVERIFY(!jpeg.isEmpty());
    const QString refusal = QStringLiteral("more than %1 scans to decode").arg(PictureReader::maxScans);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.jpg"));
    QVERIFY(writeFile(file, jpeg));

    QElapsedTimer clock;
    clock.start();
    QString why;
    const QImage fromData = PictureReader::fromData(jpeg, PictureReader::pagePictureBytes, &why);
    QCOMPARE(fromData.isNull(), !taken);
    QCOMPARE(why, taken ? QString() : refusal);
    qint64 bytes = 0;
    QCOMPARE(PictureReader::measureFile(file, FileTrust::RefuseLinks, PictureReader::pagePictureBytes, &bytes, &why),
             taken);
    QCOMPARE(why, taken ? QString() : refusal);
    QByteArray content;
    const QImage fromFile =
        PictureReader::readFile(file, FileTrust::RefuseLinks, PictureReader::pagePictureBytes, &content, &why);
    QCOMPARE(fromFile.isNull(), !taken);
    QCOMPARE(content, taken ? jpeg : QByteArray());
    // Refused from the markers alone: no decoder ran.
    if (!taken)
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    if (taken)
        QCOMPARE(fromFile.size(), QSize(640, 480));
}

void TestPictureReader::kinds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QSize>("size");
    const QImage image = filled(40, 30, QImage::Format_RGB32);
    QTest::newRow("PNG") << encoded(image, "PNG") << true << QSize(40, 30);
    QTest::newRow("JPEG") << encoded(image, "JPG") << true << QSize(40, 30);
    QTest::newRow("BMP") << encoded(image, "BMP") << true << QSize(40, 30);
    // Qt writes no GIF: one pixel, as the format's smallest picture.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
                         "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                         43);
    QTest::newRow("GIF") << gif << true << QSize(1, 1);
    // Kinds whose decoding work neither their size nor their bytes bound: a drawing's elements
    // (each used again by the next), a TIFF's or WebP's codecs.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                           "<rect width='40' height='30' fill='blue'/></svg>";
    QTest::newRow("SVG") << svg << false << QSize();
    QTest::newRow("TIFF") << encoded(image, "TIFF") << false << QSize();
    QTest::newRow("WebP") << encoded(image, "WEBP") << false << QSize();
}

// Only the decoder the picture's first bytes name reads it, of the kinds whose work is bounded.
void TestPictureReader::kinds()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, taken);
    QFETCH(QSize, size);
    QVERIFY(!content.isEmpty());
    // Each is a picture Qt's decoders would take.
    QVERIFY(!QImage::fromData(content).isNull());
    QString why;
    const QImage image = PictureReader::fromData(content, PictureReader::pagePictureBytes, &why);
    QCOMPARE(image.isNull(), !taken);
    if (taken)
        QCOMPARE(image.size(), size);
    else
        QCOMPARE(why, QStringLiteral("not a picture of a kind read here (PNG, JPEG, BMP, GIF)"));
}

// The picture comes back on the thread of its receiver, decoded elsewhere, and never to a
// receiver gone meanwhile.
void TestPictureReader::decodedOnAWorker()
{
    const QByteArray jpeg = scanbomb::progressiveJpeg(QSize(1200, 900));
    QObject receiver;
    QThread *doneOn = nullptr;
    QImage picture;
    PictureDecoder::decode(jpeg, PictureReader::pagePictureBytes, &receiver,
                           [&](const QImage &image, const QString &) {
                               doneOn = QThread::currentThread();
                               picture = image;
                           });
    // Nothing arrives before the receiver's thread takes events.
    QVERIFY(picture.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!picture.isNull(), 30000);
    QCOMPARE(doneOn, QThread::currentThread());
    QCOMPARE(picture.size(), QSize(1200, 900));
    QCOMPARE(picture.format(), QImage::Format_RGB32);

    bool late = false;
    auto *gone = new QObject;
    PictureDecoder::decode(jpeg, PictureReader::pagePictureBytes, gone,
                           [&late](const QImage &, const QString &) { late = true; });
    delete gone;
    QVERIFY(PictureDecoder::waitForDone(30000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!late);
}

QTEST_GUILESS_MAIN(TestPictureReader)
#include "test_picturereader.moc"
