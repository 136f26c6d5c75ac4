#include "ScanBomb.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPair>

namespace {
// Where each scan of jpeg begins (the tables before it included) and ends (its last data
// byte); the position of the end of the picture in *end.
QList<QPair<int, int>> scanUnits(const QByteArray &jpeg, int *end)
{
    QList<QPair<int, int>> units;
    const auto byte = [&jpeg](int i) { return i < jpeg.size() ? quint8(jpeg.at(i)) : 0; };
    int unitStart = -1;
    int i = 2; // after SOI
    *end = jpeg.size();
    while (i + 1 < jpeg.size()) {
        if (byte(i) != 0xFF) {
            ++i;
            continue;
        }
        const int code = byte(i + 1);
        if (code == 0xFF) {
            ++i;
            continue;
        }
        if (code == 0xD9) {
            *end = i;
            break;
        }
        const int length = (byte(i + 2) << 8) | byte(i + 3);
        if (code == 0xC2) // the frame: what follows it belongs to the scans
            unitStart = i + 2 + length;
        if (code == 0xC4 && unitStart < 0)
            unitStart = i;
        if (code != 0xDA) {
            i += 2 + length;
            continue;
        }
        // The scan's data: up to a marker that is no stuffing and no restart.
        int j = i + 2 + length;
        while (j + 1 < jpeg.size() &&
               !(byte(j) == 0xFF && byte(j + 1) != 0x00 && !(byte(j + 1) >= 0xD0 && byte(j + 1) <= 0xD7)))
            ++j;
        units.append({unitStart, j});
        unitStart = j;
        i = j;
    }
    return units;
}
} // namespace

namespace scanbomb {
QByteArray progressiveJpeg(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(40 + 150 * x / size.width(), 90, 200 - 150 * y / size.height());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(85);
    writer.write(image);
    return bytes;
}

QByteArray withScans(const QByteArray &jpeg, int scans)
{
    int end = 0;
    const QList<QPair<int, int>> units = scanUnits(jpeg, &end);
    if (units.isEmpty() || scans < units.size())
        return QByteArray();
    QPair<int, int> smallest = units.last();
    for (const QPair<int, int> &unit : units.mid(1)) {
        if (unit.second - unit.first < smallest.second - smallest.first)
            smallest = unit;
    }
    const QByteArray unit = jpeg.mid(smallest.first, smallest.second - smallest.first);
    return jpeg.left(end) + unit.repeated(scans - units.size()) + jpeg.mid(end);
}

int scansOf(const QByteArray &jpeg)
{
    int end = 0;
    return scanUnits(jpeg, &end).size();
}
} // namespace scanbomb
