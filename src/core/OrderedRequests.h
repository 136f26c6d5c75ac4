#pragma once

#include "NetworkManager.h"

#include <QJsonObject>

// Requests to the web service that must reach it in the order they are given (the index
// entries of uploaded pages and recordings): one is under way at a time, and the next leaves
// only once the one before it has its answer (or failed, or timed out). Requests made at once
// would travel on connections of their own and could arrive in any order. GUI thread only.
class OrderedRequests
{
public:
    OrderedRequests() = delete;

    static void send(NetworkManager::RequestType type, const QJsonObject &body);
    // Requests given and not yet answered (the one under way included).
    static int pending();
};
