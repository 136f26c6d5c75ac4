#pragma once

#include "NetworkManager.h"

#include <QJsonObject>

#include <functional>

// Requests to the web service that must reach it in the order they are given (the index
// entries of uploaded pages and recordings): one is under way at a time, and the next leaves
// only once the one before it has its answer (or failed, or timed out). Requests made at once
// would travel on connections of their own and could arrive in any order. GUI thread only.
class OrderedRequests
{
public:
    OrderedRequests() = delete;

    // answered, when given, gets the answer's code (NetworkManager::requestFinished).
    static void send(NetworkManager::RequestType type, const QJsonObject &body,
                     std::function<void(int code)> answered = {});
    // Requests given and not yet answered (the one under way included).
    static int pending();
};
