#pragma once

#include "FileTrust.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QFile;
class QIODevice;

// Pictures that come from outside (page files, a chosen file, cloud pages, web answers) are
// decoded only when the work they take is bounded before decoding: their kind is one whose
// decoding work its bytes and its size bound (PNG, JPEG, BMP, GIF, told by its first bytes),
// what it takes decoded (read from its header) is within a bound, and a JPEG's scans (counted
// from its markers) are at most maxScans. A picture file is read only when it is a regular
// file (FileTrust) of at most the bound.
class PictureReader
{
public:
    // A picture on a page: a 108-megapixel photo (12032 x 9024) takes 415 MiB decoded.
    static constexpr qint64 pagePictureBytes = qint64(512) << 20;
    // A head image of the web service, shown at 40 x 40.
    static constexpr qint64 headImageBytes = qint64(16) << 20;
    // The most scans a JPEG may have: its decoder passes over the whole picture once a scan. A
    // camera writes one (a baseline picture); the progressive pictures of the common encoders
    // have 10 (6 in grey), tuned ones a few more. Ten times that covers every encoder's script
    // and keeps the largest page picture's decoding within seconds on a worker; a picture of
    // more scans (however small its file) is refused as one too large is.
    static constexpr int maxScans = 100;

    // The decoder for a picture by its first bytes: "png", "jpeg", "bmp" or "gif"; empty for
    // anything else, which is not decoded.
    static QByteArray kindOf(const QByteArray &head);

    // What the picture on device takes decoded, from its header, when its work is bounded as
    // above within maxBytes (the device is read from its current position and put back there);
    // false, with *why, otherwise.
    static bool measure(QIODevice *device, qint64 maxBytes, QSize *size, qint64 *bytes, QString *why = nullptr);
    // The picture decoded when measure() takes it; a null image and *why otherwise.
    static QImage read(QIODevice *device, qint64 maxBytes, QString *why = nullptr);
    static QImage fromData(const QByteArray &data, qint64 maxBytes, QString *why = nullptr);
    // The bytes of a picture file opened as a regular file, read only when measure() takes it
    // and the file holds at most maxBytes; empty, with *why, otherwise.
    static QByteArray readFileBytes(const QString &path, FileTrust::Links links, qint64 maxBytes,
                                    QString *why = nullptr);
    // A picture file opened as a regular file; *content (when given) gets the file's bytes.
    static QImage readFile(const QString &path, FileTrust::Links links, qint64 maxBytes, QByteArray *content = nullptr,
                           QString *why = nullptr);
    // What the picture file takes decoded, from its header and markers alone; false, with *why,
    // when it is not a regular file or measure() or the file's size refuses it.
    static bool measureFile(const QString &path, FileTrust::Links links, qint64 maxBytes, qint64 *bytes,
                            QString *why = nullptr);

private:
    // Opens file as a regular file when measure() takes its picture (*decoded) and the file
    // holds at most maxBytes; false, with *why, otherwise.
    static bool openWithin(QFile &file, FileTrust::Links links, qint64 maxBytes, qint64 *decoded, QString *why);
};
