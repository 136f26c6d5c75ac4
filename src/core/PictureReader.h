#pragma once

#include "FileTrust.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QFile;
class QIODevice;

// Pictures that come from outside (page files, a chosen file, cloud pages, web answers) are
// decoded only when what they take decoded, read from the picture's header first, is within a
// bound; a picture file is read only when it is a regular file (FileTrust).
class PictureReader
{
public:
    // A picture on a page: a 108-megapixel photo (12032 x 9024) takes 415 MiB decoded.
    static constexpr qint64 pagePictureBytes = qint64(512) << 20;
    // A head image of the web service, shown at 40 x 40.
    static constexpr qint64 headImageBytes = qint64(16) << 20;

    // What the picture on device takes decoded, from its header (the device is read from its
    // current position and put back there); false, with *why, when the header tells no size.
    static bool measure(QIODevice *device, const QByteArray &format, QSize *size, qint64 *bytes,
                        QString *why = nullptr);
    // The picture decoded when its header tells it takes at most maxBytes; a null image and
    // *why otherwise.
    static QImage read(QIODevice *device, const QByteArray &format, qint64 maxBytes, QString *why = nullptr);
    static QImage fromData(const QByteArray &data, const QByteArray &format, qint64 maxBytes, QString *why = nullptr);
    // The bytes of a picture file opened as a regular file, read only when its header tells a
    // size that takes at most maxBytes decoded and the file holds at most maxBytes; empty, with
    // *why, otherwise.
    static QByteArray readFileBytes(const QString &path, FileTrust::Links links, qint64 maxBytes,
                                    QString *why = nullptr);
    // A picture file opened as a regular file; *content (when given) gets the file's bytes.
    // The format is the one its first bytes name ("PNG", "JPG"), else its suffix.
    static QImage readFile(const QString &path, FileTrust::Links links, qint64 maxBytes, QByteArray *content = nullptr,
                           QString *why = nullptr);
    // What the picture file takes decoded, from its header alone; false, with *why, when it is
    // not a regular file, its header tells no size, or it or its file takes more than maxBytes.
    static bool measureFile(const QString &path, FileTrust::Links links, qint64 maxBytes, qint64 *bytes,
                            QString *why = nullptr);

    // The decoder format for a file: "PNG" or "JPG" by the signature within its first 20
    // bytes, else its suffix.
    static QByteArray formatOf(const QByteArray &head, const QString &suffix);

private:
    // Opens file as a regular file when its picture takes at most maxBytes decoded (*decoded,
    // from its header) and the file holds at most maxBytes; false, with *why, otherwise.
    static bool openWithin(QFile &file, FileTrust::Links links, qint64 maxBytes, qint64 *decoded, QString *why);
};
