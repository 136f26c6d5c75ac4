// Pictures from outside are decoded only within a bound on their decoded size, read from the
// header first; a picture file is read only when it is a regular file.
#include "PictureReader.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <memory>

class TestPictureReader : public QObject
{
    Q_OBJECT
private slots:
    void readFile_data();
    void readFile();
    void fromData();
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
        << png << false << false << qint64(7 * 5 * 4) << QSize()
        << QStringLiteral("the file takes 600.0 MB, more than %1 MB")
               .arg(QString::number(pagePicture / 1048576.0, 'f', 1))
        << qint64(600) * 1048576;
    QTest::newRow("not a picture") << QByteArray("plain words") << false << false << qint64(-1) << QSize()
                                   << "not a picture" << qint64(0);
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
    QVERIFY(PictureReader::fromData(large, QByteArray(), PictureReader::headImageBytes, &why).isNull());
    QCOMPARE(why, QStringLiteral("4000 x 4000 takes 61.0 MB decoded, more than 16.0 MB"));
    const QImage within = PictureReader::fromData(large, QByteArray(), PictureReader::pagePictureBytes, &why);
    QCOMPARE(within.size(), QSize(4000, 4000));
    QCOMPARE(within.pixelColor(3999, 3999), QColor(30, 120, 200));
}

QTEST_GUILESS_MAIN(TestPictureReader)
#include "test_picturereader.moc"
