#include "NetworkManager.h"

#include "AnswerBuffer.h"
#include "Deployment.h"
#include "Logger.h"
#include "NetworkAccess.h"
#include "ReplyTimeout.h"

#include <QAtomicInt>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cmath>

namespace {
QAtomicInt s_timeoutMs(15000);
}

NetworkManager::NetworkManager(QObject *parent)
    : QObject(parent)
{}

void NetworkManager::setRequestTimeoutMs(int ms)
{
    s_timeoutMs.storeRelease(ms > 0 ? ms : 15000);
}

int NetworkManager::requestTimeoutMs()
{
    return s_timeoutMs.loadAcquire();
}

QString NetworkManager::getUrlByRequestType(NetworkManager::RequestType rt)
{
    QString path;
    switch (rt) {
    case GetLatestVersion:
        path = QStringLiteral("/version/getnewversion");
        break;
    case AddBlackBoard:
        path = QStringLiteral("/blackboard/addsingleblackboard");
        break;
    case GetUserInfo:
        path = QStringLiteral("/weixin/getwxinfobywxid");
        break;
    case GetMyBlackBoardOffCalendar:
        path = QStringLiteral("/blackboard/getCalendarSign");
        break;
    case GetMyBlackBoardList:
        path = QStringLiteral("/blackboard/getQTBlackboardList");
        break;
    case DeleteMyBlackBoard:
        path = QStringLiteral("/blackboard/delQtBlackboard");
        break;
    }
    if (path.isEmpty())
        return QString();
    return Deployment::webServiceBaseUrl() + QStringLiteral("/brasko") + path;
}

QString NetworkManager::parseMap(QVariantMap map)
{
    QByteArray text;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        text += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value().toString()) + '&';
    text.chop(1);
    return QString::fromLatin1(text);
}

void NetworkManager::doRequest(NetworkManager::RequestType rt, QVariantMap param)
{
    type = rt;
    post("application/x-www-form-urlencoded", parseMap(param).toLatin1());
}

void NetworkManager::doRequest(NetworkManager::RequestType rt, QJsonObject param)
{
    type = rt;
    post("application/json", QJsonDocument(param).toJson());
}

void NetworkManager::post(const QByteArray &contentType, const QByteArray &body)
{
    QNetworkRequest request(QUrl(getUrlByRequestType(type), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = NetworkAccess::post(NetworkAccess::networkAccessManager, request, body, kMaxAnswerBytes);
    ReplyTimeout::watch(reply, requestTimeoutMs());
    connect(reply, &QNetworkReply::finished, this, &NetworkManager::onReplyFinished);
}

void NetworkManager::onReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QString refusal = AnswerBuffer::refusal(reply);
    if (!refusal.isEmpty() || reply->error() != QNetworkReply::NoError) {
        // Our request URLs carry no query; the error text names at most the path.
        if (!refusal.isEmpty())
            Logger::s_add(QStringLiteral("answer refused: %1").arg(refusal));
        else if (ReplyTimeout::timedOut(reply))
            Logger::s_add(
                QStringLiteral("%1 (no answer within %2 ms)").arg(reply->errorString()).arg(requestTimeoutMs()));
        else
            Logger::s_add(reply->errorString());
        code = -1;
        finish();
        reply->deleteLater();
        return;
    }
    const QByteArray body = AnswerBuffer::take(reply);
    // The user's own information and boards are personal: only their size is logged.
    if (type == GetUserInfo)
        Logger::s_add(
            QStringLiteral("user information answer of %1 bytes (personal data not logged)").arg(body.size()));
    else if (type == GetMyBlackBoardOffCalendar || type == GetMyBlackBoardList || type == DeleteMyBlackBoard)
        Logger::s_add(QStringLiteral("board list answer of %1 bytes (personal data not logged)").arg(body.size()));
    else
        Logger::s_add(Logger::excerpt(body));

    code = parseAnswer(type, body, &msg, &data);
    finish();
    reply->deleteLater();
}

int NetworkManager::parseAnswer(RequestType rt, const QByteArray &body, QString *message, QVariant *result)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        Logger::s_add(QStringLiteral("parse json error:%1").arg(error.errorString()));
        return -1;
    }
    const QJsonObject top = doc.object();
    const QJsonValue c = top.value(QStringLiteral("code"));
    const double number = c.toDouble();
    if (!c.isDouble() || std::floor(number) != number || std::fabs(number) > 2147483647.0) {
        // Only an integer code tells the outcome; anything else is a failure.
        Logger::s_add(QStringLiteral("answer without an integer code"));
        return -1;
    }
    *message = top.value(QStringLiteral("msg")).toString();
    const QJsonValue d = top.value(QStringLiteral("data"));
    switch (rt) {
    case GetLatestVersion:
    case GetUserInfo:
    case GetMyBlackBoardList:
        *result = QVariant(d.toObject());
        break;
    case AddBlackBoard:
    case DeleteMyBlackBoard:
        *result = d.toVariant();
        break;
    case GetMyBlackBoardOffCalendar:
        *result = QVariant(d.toArray());
        break;
    }
    return int(number);
}

void NetworkManager::finish()
{
    emit requestFinished(code, msg, data);
}

int NetworkManager::resultCode()
{
    return code;
}
QString NetworkManager::resultMessage()
{
    return msg;
}
QVariant NetworkManager::resultData()
{
    return data;
}

void NetworkManager::getLatestVersion(QVariantMap param)
{
    doRequest(GetLatestVersion, param);
}
void NetworkManager::getLatestVersion(QJsonObject param)
{
    doRequest(GetLatestVersion, param);
}
void NetworkManager::getUserInfo(QVariantMap param)
{
    doRequest(GetUserInfo, param);
}
void NetworkManager::getUserInfo(QJsonObject param)
{
    doRequest(GetUserInfo, param);
}
void NetworkManager::getMyBlackBoardOffCalendar(QVariantMap param)
{
    doRequest(GetMyBlackBoardOffCalendar, param);
}
void NetworkManager::getMyBlackBoardOffCalendar(QJsonObject param)
{
    doRequest(GetMyBlackBoardOffCalendar, param);
}
void NetworkManager::getMyBlackBoardList(QVariantMap param)
{
    doRequest(GetMyBlackBoardList, param);
}
void NetworkManager::getMyBlackBoardList(QJsonObject param)
{
    doRequest(GetMyBlackBoardList, param);
}
void NetworkManager::deleteMyBlackBoard(QVariantMap param)
{
    doRequest(DeleteMyBlackBoard, param);
}
void NetworkManager::deleteMyBlackBoard(QJsonObject param)
{
    doRequest(DeleteMyBlackBoard, param);
}
