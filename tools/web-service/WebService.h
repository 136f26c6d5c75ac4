#pragma once

#include "BoardIndex.h"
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

    // objectRoot: the object storage's folder, for the cloud board requests ("" = no check).
    explicit WebService(LocalServer &server, const std::string &objectRoot = std::string());

    void addRoute(const std::string &method, const std::string &path, LocalServer::Handler defaultHandler);
    // A POST route whose default answer is {code: 0, msg: "success", data: answer(request)}.
    void addJsonRoute(const std::string &path, DefaultAnswer answer);

    void installBraskoApi(const std::string &latestVersion, const std::string &remark);

    static Json::Value reply(int code, const std::string &msg, const Json::Value &data);
    // The fields of a form body (percent-decoded).
    static std::multimap<std::string, std::string> formFields(const httplib::Request &req);

private:
    struct Scripted
    {
        int status = 200;
        std::string body;
        std::string contentType;
        int count = -1;
    };
    bool takeScripted(const std::string &path, Scripted *out);

    void installBoardRoutes();

    LocalServer &m_server;
    // Pages indexed through request type 5, listed by types 9 and 10, deleted by type 11.
    BoardIndex m_boards;
    std::mutex m_mutex;
    std::map<std::string, std::deque<Scripted>> m_scripted;
};
