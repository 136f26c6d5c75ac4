#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkReply;

// The answer of a reply that is read whole into memory, bounded by what the program holds. The
// bytes are taken from the reply as they arrive and counted; the reply is aborted as soon as
// they pass the bound, the answer announces more, or it comes encoded (it is asked for
// unencoded: NetworkAccess, so nothing inflates it on the way). The network layer keeps no
// more than a small read buffer meanwhile. Lives as a child of its reply.
class AnswerBuffer : public QObject
{
    Q_OBJECT
public:
    // Bounds the reply's answer to maxBytes (a reply bounded already keeps its bound).
    static void attach(QNetworkReply *reply, qint64 maxBytes);
    // The whole answer, once the reply finished: what was taken and what is left in the reply.
    static QByteArray take(QNetworkReply *reply);
    // True when the reply was aborted for the size of its answer.
    static bool tooLarge(const QNetworkReply *reply);
    // Why the answer was refused, for the log (empty when it was not).
    static QString refusal(const QNetworkReply *reply);

private:
    AnswerBuffer(QNetworkReply *reply, qint64 maxBytes);
    static AnswerBuffer *of(const QNetworkReply *reply);
    void onMetaData();
    void onReadyRead();
    void refuse(const QString &why, bool tooLarge);

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    QByteArray m_bytes;
    QString m_refusal;
    bool m_tooLarge = false;
};
