#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

// Pictures made from other pictures: round heads, rounded borders, filled backgrounds,
// and a picture fetched over the network.
class PixmapTools
{
public:
    PixmapTools() = delete;

    static void roundHeadPixmap(const QPixmap &picture, const QSize &size, QPixmap *out);
    static void roundedBorderPixmap(const QPixmap &picture, QPixmap *out);
    static QPixmap fillTransparentPixels(const QString &imageFile, const QColor &colour);
    // A picture of the web (a head image) of at most kMaxPixmapBytes bytes: set only when it
    // decodes within PictureReader::headImageBytes; *out stays as it is otherwise.
    static constexpr qint64 kMaxPixmapBytes = 8 * 1024 * 1024;
    static void downloadPixmap(const QString &url, QPixmap *out, int timeoutMs = 15000);
};
