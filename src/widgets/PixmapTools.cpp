#include "PixmapTools.h"

#include "AnswerBuffer.h"
#include "Logger.h"
#include "NetworkAccess.h"
#include "PictureDecoder.h"
#include "PictureReader.h"
#include "ReplyTimeout.h"

#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSslConfiguration>

void PixmapTools::roundHeadPixmap(const QPixmap &picture, const QSize &size, QPixmap *out)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QPixmap mask(QStringLiteral(":/resources/images/web_view/headImage_mask.png"));
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(image.rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawPixmap(0, 0, mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceOut);
    p.drawPixmap(0, 0, picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.end();
    *out = QPixmap::fromImage(image);
}

void PixmapTools::roundedBorderPixmap(const QPixmap &picture, QPixmap *out)
{
    *out = picture.copy();
    const int w = picture.width(), h = picture.height();
    const int pw = w / 11;
    QPainter p(out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(58, 153, 248), pw));
    p.drawRoundedRect(QRectF(pw / 2, pw / 2, w - pw, h - pw), w / 2, h / 2, Qt::AbsoluteSize);
}

QPixmap PixmapTools::fillTransparentPixels(const QString &imageFile, const QColor &colour)
{
    QImage image(imageFile);
    if (image.isNull())
        return QPixmap();
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb fill = colour.rgb() | 0xFF000000;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) == 0)
                image.setPixel(x, y, fill);
        }
    }
    return QPixmap::fromImage(image);
}

void PixmapTools::downloadPixmap(const QString &url, QPixmap *out, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    if (request.url().scheme() == QLatin1String("https")) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setProtocol(QSsl::TlsV1_2OrLater);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply *reply = NetworkAccess::get(&manager, request, kMaxPixmapBytes);
    ReplyTimeout::watch(reply, timeoutMs);
    QEventLoop loop;
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray data = reply->error() == QNetworkReply::NoError ? AnswerBuffer::take(reply) : QByteArray();
    reply->deleteLater();
    if (data.isEmpty())
        return;
    // Decoded on a worker, only when its work is a head image's; events go on meanwhile.
    QImage picture;
    QString why;
    bool ended = false;
    PictureDecoder::decode(data, PictureReader::headImageBytes, &loop,
                           [&](const QImage &image, const QString &refused) {
                               picture = image;
                               why = refused;
                               ended = true;
                               loop.quit();
                           });
    if (!ended)
        loop.exec();
    if (picture.isNull())
        Logger::s_add(QStringLiteral("downloaded picture skipped: %1").arg(why));
    else
        *out = QPixmap::fromImage(picture);
}
