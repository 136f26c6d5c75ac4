#include "OrderedRequests.h"

#include <QObject>
#include <QPair>
#include <QQueue>

namespace {
struct Line
{
    QQueue<QPair<NetworkManager::RequestType, QJsonObject>> waiting;
    bool busy = false;
};

Line &line()
{
    static Line l;
    return l;
}

void sendNext()
{
    Line &l = line();
    if (l.busy || l.waiting.isEmpty())
        return;
    const auto next = l.waiting.dequeue();
    l.busy = true;
    auto *request = new NetworkManager;
    QObject::connect(request, &NetworkManager::requestFinished, request, [request] {
        request->deleteLater();
        line().busy = false;
        sendNext();
    });
    request->doRequest(next.first, next.second);
}
} // namespace

void OrderedRequests::send(NetworkManager::RequestType type, const QJsonObject &body)
{
    line().waiting.enqueue(qMakePair(type, body));
    sendNext();
}

int OrderedRequests::pending()
{
    return line().waiting.size() + (line().busy ? 1 : 0);
}
