#include "PictureReader.h"

#include "JpegScanCount.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1);
}

bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// A reader of device's picture by the decoder its first bytes name, and no other: a decoder
// is never chosen by a suffix or by another decoder's guess.
bool openReader(QImageReader &reader, QIODevice *device, QString *why)
{
    const QByteArray kind = PictureReader::kindOf(device->peek(8));
    if (kind.isEmpty())
        return fail(why, QStringLiteral("not a picture of a kind read here (PNG, JPEG, BMP, GIF)"));
    reader.setAutoDetectImageFormat(false);
    reader.setFormat(kind);
    reader.setDevice(device);
    return true;
}

// What reader's picture takes decoded: at least four bytes a pixel, as a pixmap holds it.
bool measured(QImageReader &reader, qint64 maxBytes, QSize *size, qint64 *bytes, QString *why)
{
    const QSize s = reader.size();
    if (!s.isValid() || s.isEmpty())
        return fail(why, reader.canRead() ? QStringLiteral("its header tells no size")
                                          : QStringLiteral("not a picture (%1)").arg(reader.errorString()));
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 perPixel = qMax(4, (bits + 7) / 8);
    // Both sides are below 2^31: the product fits.
    *bytes = qint64(s.width()) * qint64(s.height()) * perPixel;
    *size = s;
    if (*bytes > maxBytes)
        return fail(why, QStringLiteral("%1 x %2 takes %3 MB decoded, more than %4 MB")
                             .arg(s.width())
                             .arg(s.height())
                             .arg(megabytes(*bytes), megabytes(maxBytes)));
    if (why)
        why->clear();
    return true;
}

// Counted before the decoder reads anything: the scans of a JPEG.
bool fewScans(QIODevice *device, const QByteArray &kind, QString *why)
{
    if (kind != "jpeg" || JpegScanCount::count(device, PictureReader::maxScans) <= PictureReader::maxScans)
        return true;
    return fail(why, QStringLiteral("more than %1 scans to decode").arg(PictureReader::maxScans));
}
} // namespace

QByteArray PictureReader::kindOf(const QByteArray &head)
{
    if (head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return QByteArrayLiteral("png");
    if (head.startsWith(QByteArray("\xff\xd8\xff", 3)))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (head.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    return QByteArray();
}

bool PictureReader::measure(QIODevice *device, qint64 maxBytes, QSize *size, qint64 *bytes, QString *why)
{
    const qint64 at = device->pos();
    QImageReader reader;
    bool ok = openReader(reader, device, why) && fewScans(device, reader.format(), why) &&
              measured(reader, maxBytes, size, bytes, why);
    reader.setDevice(nullptr);
    device->seek(at);
    return ok;
}

QImage PictureReader::read(QIODevice *device, qint64 maxBytes, QString *why)
{
    QImageReader reader;
    QSize size;
    qint64 bytes = 0;
    if (!openReader(reader, device, why) || !fewScans(device, reader.format(), why) ||
        !measured(reader, maxBytes, &size, &bytes, why))
        return QImage();
    QImage image = reader.read();
    if (image.isNull())
        fail(why, QStringLiteral("not decoded (%1)").arg(reader.errorString()));
    return image;
}

QImage PictureReader::fromData(const QByteArray &data, qint64 maxBytes, QString *why)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, maxBytes, why);
}

bool PictureReader::openWithin(QFile &file, FileTrust::Links links, qint64 maxBytes, qint64 *decoded, QString *why)
{
    if (!FileTrust::openRegularFile(file, links, why))
        return false;
    // The file's size first: the header and markers of a file too large to hold are not read.
    if (file.size() > maxBytes) {
        const QString text = QStringLiteral("the file takes %1 MB, more than %2 MB");
        return fail(why, text.arg(megabytes(file.size()), megabytes(maxBytes)));
    }
    QSize size;
    return measure(&file, maxBytes, &size, decoded, why);
}

QByteArray PictureReader::readFileBytes(const QString &path, FileTrust::Links links, qint64 maxBytes, QString *why)
{
    QFile file(path);
    qint64 decoded = 0;
    if (!openWithin(file, links, maxBytes, &decoded, why))
        return QByteArray();
    // A file that grows meanwhile is not read beyond the bound.
    return file.read(qMin(file.size(), maxBytes));
}

QImage PictureReader::readFile(const QString &path, FileTrust::Links links, qint64 maxBytes, QByteArray *content,
                               QString *why)
{
    const QByteArray data = readFileBytes(path, links, maxBytes, why);
    QImage image;
    if (!data.isEmpty())
        image = fromData(data, maxBytes, why);
    if (content)
        *content = image.isNull() ? QByteArray() : data;
    return image;
}

bool PictureReader::measureFile(const QString &path, FileTrust::Links links, qint64 maxBytes, qint64 *bytes,
                                QString *why)
{
    QFile file(path);
    return openWithin(file, links, maxBytes, bytes, why);
}
