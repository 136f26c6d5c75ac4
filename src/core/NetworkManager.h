#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// One request to the web service: posts a form or a JSON body to the URL of the
// request type, reads the {code, msg, data} answer and emits requestFinished once.
// Every request has a time-out and a bound on the size of its answer; a failure of any
// kind gives code -1. The log keeps the head and the length of an answer, never more.
class NetworkManager : public QObject
{
    Q_OBJECT
public:
    enum RequestType {
        GetLatestVersion = 1,
        AddBlackBoard = 5,
        GetUserInfo = 6,
        GetMyBlackBoardOffCalendar = 9,
        GetMyBlackBoardList = 10,
        DeleteMyBlackBoard = 11,
    };
    Q_ENUM(RequestType)

    // The largest answer read; a larger one fails the request (-1).
    static constexpr qint64 kMaxAnswerBytes = 1 << 20;

    explicit NetworkManager(QObject *parent = nullptr);

    // How long a request may take before it is ended as failed.
    static void setRequestTimeoutMs(int ms);
    static int requestTimeoutMs();

    // Reads a {code, msg, data} answer of the request type: its integer code, or -1 when
    // the body is not such an answer.
    static int parseAnswer(RequestType rt, const QByteArray &body, QString *message, QVariant *result);

public slots:
    void doRequest(NetworkManager::RequestType rt, QVariantMap param);
    void doRequest(NetworkManager::RequestType rt, QJsonObject param);

    void getLatestVersion(QVariantMap param);
    void getLatestVersion(QJsonObject param);
    void getUserInfo(QVariantMap param);
    void getUserInfo(QJsonObject param);
    void getMyBlackBoardOffCalendar(QVariantMap param);
    void getMyBlackBoardOffCalendar(QJsonObject param);
    void getMyBlackBoardList(QVariantMap param);
    void getMyBlackBoardList(QJsonObject param);
    void deleteMyBlackBoard(QVariantMap param);
    void deleteMyBlackBoard(QJsonObject param);

    int resultCode();
    QString resultMessage();
    QVariant resultData();

    QString parseMap(QVariantMap map);
    QString getUrlByRequestType(NetworkManager::RequestType rt);

    void onReplyFinished();

signals:
    void requestFinished(int code, QString msg = QString(), QVariant data = QVariant());

private:
    void post(const QByteArray &contentType, const QByteArray &body);
    void finish();

    RequestType type = RequestType(0);
    int code = -1;
    QString msg;
    QVariant data;
};
