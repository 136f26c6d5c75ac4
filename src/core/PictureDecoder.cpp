#include "PictureDecoder.h"

#include "PictureReader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>

namespace {
const int kWorkers = 2;

// The workers, ended with the application (which waits for a decoding under way).
QThreadPool *workers()
{
    static QMutex mutex;
    static QPointer<QThreadPool> pool;
    QMutexLocker lock(&mutex);
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(kWorkers);
    }
    return pool;
}
} // namespace

void PictureDecoder::decode(const QByteArray &data, qint64 maxBytes, QObject *context, Done done)
{
    // Lives on the caller's thread: its signal reaches context there, and only while it exists.
    auto *job = new PictureDecoder;
    connect(job, &PictureDecoder::decoded, context, [done](const QImage &image, const QString &why) { done(image, why); });
    connect(job, &PictureDecoder::decoded, job, &QObject::deleteLater);
    workers()->start([job, data, maxBytes] {
        QString why;
        QImage image = PictureReader::fromData(data, maxBytes, &why);
        if (!image.isNull()) {
            const QImage::Format held =
                image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
            image = std::move(image).convertToFormat(held);
        }
        emit job->decoded(image, why);
    });
}

bool PictureDecoder::waitForDone(int msecs)
{
    return workers()->waitForDone(msecs);
}
