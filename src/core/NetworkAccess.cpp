#include "NetworkAccess.h"

#include "AnswerBuffer.h"
#include "LocalServiceCheck.h"
#include "RefusedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QNetworkAccessManager *NetworkAccess::networkAccessManager = nullptr;

void NetworkAccess::askUnencoded(QNetworkRequest &request)
{
    // With its own Accept-Encoding the network layer leaves the answer as it came.
    request.setRawHeader("Accept-Encoding", "identity");
}

void NetworkAccess::limitReadAhead(QNetworkReply *reply, qint64 bytes)
{
    reply->setReadBufferSize(bytes);
    QMetaObject::invokeMethod(
        reply, [reply, bytes] { reply->setReadBufferSize(bytes); }, Qt::QueuedConnection);
}

QNetworkReply *NetworkAccess::refusal(QNetworkAccessManager *manager, QNetworkAccessManager::Operation operation,
                                      const QNetworkRequest &request)
{
    const LocalServiceCheck::Finding listener = LocalServiceCheck::ofUrl(request.url());
    if (LocalServiceCheck::allow(listener))
        return nullptr;
    return new RefusedReply(manager, operation, request, QStringLiteral("not sent: ") + listener.why());
}

QNetworkReply *NetworkAccess::get(QNetworkAccessManager *manager, QNetworkRequest request, qint64 maxBytes)
{
    askUnencoded(request);
    QNetworkReply *reply = refusal(manager, QNetworkAccessManager::GetOperation, request);
    if (!reply)
        reply = manager->get(request);
    AnswerBuffer::attach(reply, maxBytes);
    return reply;
}

QNetworkReply *NetworkAccess::post(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &body,
                                   qint64 maxBytes)
{
    askUnencoded(request);
    QNetworkReply *reply = refusal(manager, QNetworkAccessManager::PostOperation, request);
    if (!reply)
        reply = manager->post(request, body);
    AnswerBuffer::attach(reply, maxBytes);
    return reply;
}
