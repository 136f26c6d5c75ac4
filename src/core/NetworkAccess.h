#pragma once

#include <QNetworkAccessManager>

class QByteArray;
class QNetworkReply;
class QNetworkRequest;

// The process-wide network access manager, made at start-up on the GUI thread, and the way every
// answer read into memory is requested. A request to a service on this machine that is not
// this user's (LocalServiceCheck) is not sent: its reply fails (ConnectionRefusedError, "not
// sent: ..."), the refusal is reported, and the caller keeps what it would have sent.
class NetworkAccess
{
public:
    NetworkAccess() = delete;

    static QNetworkAccessManager *networkAccessManager;

    // A request whose answer is read whole into memory, bounded by AnswerBuffer to maxBytes:
    // read it with AnswerBuffer::take once the reply finished (AnswerBuffer::refusal says why
    // an answer was refused). The answer is asked for unencoded, so that nothing inflates it on
    // the way: what the program holds is what came.
    static QNetworkReply *get(QNetworkAccessManager *manager, QNetworkRequest request, qint64 maxBytes);
    static QNetworkReply *post(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &body,
                               qint64 maxBytes);
    // Asks for the answer unencoded: for a request whose answer goes to a file under a bound of
    // its own.
    static void askUnencoded(QNetworkRequest &request);
    // Lets the network layer read at most bytes of the answer ahead of what was read from the
    // reply. Until the limit reaches the thread that reads the socket, that thread reads as
    // fast as the answer comes, and a fast answer can keep it from ever taking the limit: so
    // it is told right behind the request as the request is handed to that thread, and once
    // more when the request is under way (for one that starts later). Call it at once after
    // get/post.
    static void limitReadAhead(QNetworkReply *reply, qint64 bytes);

private:
    // The reply of a request that must not be sent; null when it may be.
    static QNetworkReply *refusal(QNetworkAccessManager *manager, QNetworkAccessManager::Operation operation,
                                  const QNetworkRequest &request);
};
