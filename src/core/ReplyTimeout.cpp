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
