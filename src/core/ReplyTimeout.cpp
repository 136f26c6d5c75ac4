#include "ReplyTimeout.h"

#include <QNetworkReply>

ReplyTimeout::ReplyTimeout(QNetworkReply *reply, int timeoutMs, bool restartOnProgress)
    : QObject(reply)
    , m_reply(reply)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReplyTimeout::onTimeout);
    connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
    if (restartOnProgress) {
        connect(reply, &QNetworkReply::downloadProgress, &m_timer, [this] { m_timer.start(); });
        connect(reply, &QNetworkReply::uploadProgress, &m_timer, [this] { m_timer.start(); });
    }
    m_timer.start(timeoutMs);
}

ReplyTimeout *ReplyTimeout::watch(QNetworkReply *reply, int timeoutMs, bool restartOnProgress)
{
    return new ReplyTimeout(reply, timeoutMs, restartOnProgress);
}

bool ReplyTimeout::timedOut(const QNetworkReply *reply)
{
    return reply && reply->property("brasko_timed_out").toBool();
}

void ReplyTimeout::onTimeout()
{
    if (m_reply->isFinished())
        return;
    m_reply->setProperty("brasko_timed_out", true);
    m_reply->abort();
}

void ReplyTimeout::capSize(QNetworkReply *reply, qint64 maxBytes)
{
    auto check = [reply, maxBytes](qint64 received, qint64 announced) {
        if ((received <= maxBytes && announced <= maxBytes) || tooLarge(reply))
            return;
        // Marked also when the whole answer came in one piece: it is refused all the same.
        reply->setProperty("brasko_too_large", true);
        if (!reply->isFinished())
            reply->abort();
    };
    // The announced length ends it before the body arrives; the count ends a body without one.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        check(0, length.isValid() ? length.toLongLong() : -1);
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, check);
}

bool ReplyTimeout::tooLarge(const QNetworkReply *reply)
{
    return reply && reply->property("brasko_too_large").toBool();
}
