#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

// Pictures decoded off the thread that shows them: on worker threads of their own, two at a
// time (what a large picture holds decoded is held twice at most), each within PictureReader's
// bounds.
class PictureDecoder : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QImage &image, const QString &why)>;

    // Decodes data (PictureReader::fromData within maxBytes) on a worker; done then runs on
    // context's thread, and never once context is destroyed. The image comes in the form a
    // pixmap holds (32 bits a pixel), so that making one of it converts nothing.
    static void decode(const QByteArray &data, qint64 maxBytes, QObject *context, Done done);
    // Waits up to msecs for the decodings under way to end; true when none is left.
    static bool waitForDone(int msecs);

signals:
    void decoded(const QImage &image, const QString &why);

private:
    PictureDecoder() = default;
};
