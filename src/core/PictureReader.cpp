#include "PictureReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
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

// What reader's picture takes decoded: at least four bytes a pixel, as a pixmap holds it.
bool measured(QImageReader &reader, QSize *size, qint64 *bytes, QString *why)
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
    if (why)
        why->clear();
    return true;
}

bool within(const QSize &size, qint64 bytes, qint64 maxBytes, QString *why)
{
    if (bytes <= maxBytes)
        return true;
    return fail(why, QStringLiteral("%1 x %2 takes %3 MB decoded, more than %4 MB")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(megabytes(bytes), megabytes(maxBytes)));
}

QImage decoded(QImageReader &reader, qint64 maxBytes, QString *why)
{
    QSize size;
    qint64 bytes = 0;
    if (!measured(reader, &size, &bytes, why) || !within(size, bytes, maxBytes, why))
        return QImage();
    QImage image = reader.read();
    if (image.isNull())
        fail(why, QStringLiteral("not decoded (%1)").arg(reader.errorString()));
    return image;
}
} // namespace

QByteArray PictureReader::formatOf(const QByteArray &head, const QString &suffix)
{
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray jfif("JFIF\0", 5);
    const QByteArray first = head.left(20);
    if (first.contains(png))
        return QByteArrayLiteral("PNG");
    if (first.contains(jfif))
        return QByteArrayLiteral("JPG");
    return suffix.toLatin1();
}

bool PictureReader::measure(QIODevice *device, const QByteArray &format, QSize *size, qint64 *bytes, QString *why)
{
    const qint64 at = device->pos();
    QImageReader reader(device, format.toLower());
    const bool ok = measured(reader, size, bytes, why);
    reader.setDevice(nullptr);
    device->seek(at);
    return ok;
}

QImage PictureReader::read(QIODevice *device, const QByteArray &format, qint64 maxBytes, QString *why)
{
    QImageReader reader(device, format.toLower());
    return decoded(reader, maxBytes, why);
}

QImage PictureReader::fromData(const QByteArray &data, const QByteArray &format, qint64 maxBytes, QString *why)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, format, maxBytes, why);
}

bool PictureReader::openWithin(QFile &file, FileTrust::Links links, qint64 maxBytes, qint64 *decoded, QString *why)
{
    if (!FileTrust::openRegularFile(file, links, why))
        return false;
    // The header first: the bytes of a picture too large to hold are not read.
    const QByteArray format = formatOf(file.peek(20), QFileInfo(file.fileName()).suffix().toLower());
    QSize size;
    if (!measure(&file, format, &size, decoded, why) || !within(size, *decoded, maxBytes, why))
        return false;
    if (file.size() <= maxBytes)
        return true;
    const QString text = QStringLiteral("the file takes %1 MB, more than %2 MB");
    return fail(why, text.arg(megabytes(file.size()), megabytes(maxBytes)));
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
        image = fromData(data, formatOf(data, QFileInfo(path).suffix().toLower()), maxBytes, why);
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
