#pragma once

#include "LocalServer.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// The maker's web service on loopback: POST routes under "/brasko" answering
// {code, msg, data}. Every route has a default answer; a test replaces it per path:
//   POST /__control/reply <- {path, status: 200, body: "<raw text>" | json: {...},
//                             contentType: "application/json", count: -1}
// Scripted answers are used in the order given, each for count requests (-1 = until
// reset); when none is left the default answers again. Later features add their
// routes with addRoute/addJsonRoute.
class WebService
{
public:
    using DefaultAnswer = std::function<Json::Value(const httplib::Request &)>;

    explicit WebService(LocalServer &server);

    void addRoute(const std::string &method, const std::string &path, LocalServer::Handler defaultHandler);
    // A POST route whose default answer is {code: 0, msg: "success", data: answer(request)}.
    void addJsonRoute(const std::string &path, DefaultAnswer answer);

    void installBraskoApi(const std::string &latestVersion, const std::string &remark);

    static Json::Value reply(int code, const std::string &msg, const Json::Value &data);

private:
    struct Scripted
    {
        int status = 200;
        std::string body;
        std::string contentType;
        int count = -1;
    };
    bool takeScripted(const std::string &path, Scripted *out);

    LocalServer &m_server;
    std::mutex m_mutex;
    std::map<std::string, std::deque<Scripted>> m_scripted;
};
