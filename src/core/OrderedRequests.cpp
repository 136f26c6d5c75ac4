#include "OrderedRequests.h"

#include <QObject>
#include <QQueue>

namespace {
struct Request
{
    NetworkManager::RequestType type;
    QJsonObject body;
    std::function<void(int)> answered;
};

struct Line
{
    QQueue<Request> waiting;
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
    const Request next = l.waiting.dequeue();
    l.busy = true;
    auto *request = new NetworkManager;
    QObject::connect(request, &NetworkManager::requestFinished, request, [request, answered = next.answered](int code) {
        request->deleteLater();
        line().busy = false;
        if (answered)
            answered(code);
        sendNext();
    });
    request->doRequest(next.type, next.body);
}
} // namespace

void OrderedRequests::send(NetworkManager::RequestType type, const QJsonObject &body,
                           std::function<void(int code)> answered)
{
    line().waiting.enqueue(Request{type, body, std::move(answered)});
    sendNext();
}

int OrderedRequests::pending()
{
    return line().waiting.size() + (line().busy ? 1 : 0);
}
