#include "WebService.h"

WebService::WebService(LocalServer &server, const std::string &objectRoot)
    : m_server(server)
    , m_boards(objectRoot)
{
    m_server.addControl("reply", [this](const httplib::Request &req, httplib::Response &res) {
        bool ok = false;
        const Json::Value v = LocalServer::parseJson(req.body, &ok);
        if (!ok || !v.isObject() || !v["path"].isString()) {
            res.status = 400;
            res.set_content("{\"error\":\"bad reply\"}", "application/json");
            return;
        }
        Scripted s;
        s.status = v.get("status", 200).asInt();
        s.body = v.isMember("json") ? LocalServer::toJson(v["json"]) : v.get("body", "").asString();
        s.contentType = v.get("contentType", "application/json").asString();
        s.count = v.get("count", -1).asInt();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scripted[v["path"].asString()].push_back(s);
        res.set_content("{}", "application/json");
    });
    m_server.onReset([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scripted.clear();
        m_boards.clear();
    });
}

bool WebService::takeScripted(const std::string &path, Scripted *out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_scripted.find(path);
    if (it == m_scripted.end())
        return false;
    auto &queue = it->second;
    while (!queue.empty() && queue.front().count == 0)
        queue.pop_front();
    if (queue.empty())
        return false;
    *out = queue.front();
    if (queue.front().count > 0)
        --queue.front().count;
    return true;
}

void WebService::addRoute(const std::string &method, const std::string &path, LocalServer::Handler defaultHandler)
{
    auto handler = [this, path, defaultHandler](const httplib::Request &req, httplib::Response &res) {
        Scripted s;
        if (takeScripted(path, &s)) {
            res.status = s.status;
            res.set_content(s.body, s.contentType.c_str());
            return;
        }
        defaultHandler(req, res);
    };
    if (method == "GET")
        m_server.get(path, handler);
    else
        m_server.post(path, handler);
}

Json::Value WebService::reply(int code, const std::string &msg, const Json::Value &data)
{
    Json::Value v(Json::objectValue);
    v["code"] = code;
    v["msg"] = msg;
    v["data"] = data;
    return v;
}

void WebService::addJsonRoute(const std::string &path, DefaultAnswer answer)
{
    addRoute("POST", path, [answer](const httplib::Request &req, httplib::Response &res) {
        res.set_content(LocalServer::toJson(reply(0, "success", answer(req))), "application/json");
    });
}

void WebService::installBraskoApi(const std::string &latestVersion, const std::string &remark)
{
    addJsonRoute("/brasko/version/getnewversion", [latestVersion, remark](const httplib::Request &) {
        Json::Value data(Json::objectValue);
        data["version_number"] = latestVersion;
        data["remark"] = remark;
        return data;
    });
    // As the service answers: the nickname and the full address of the head image, which this
    // server serves (CloudDiskPages), at the address the request came to.
    addJsonRoute("/brasko/weixin/getwxinfobywxid", [this](const httplib::Request &req) {
        std::string host = req.get_header_value("Host");
        const bool plain = !host.empty() && host.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") ==
                                                std::string::npos;
        if (!plain)
            host = m_server.host() + ":" + std::to_string(m_server.port());
        Json::Value data(Json::objectValue);
        data["nickname"] = "Ms Lin";
        data["headimgurl"] = "http://" + host + "/clouddisk/avatar.png";
        return data;
    });
    installBoardRoutes();
}

std::multimap<std::string, std::string> WebService::formFields(const httplib::Request &req)
{
    httplib::Params fields;
    httplib::detail::parse_query_text(req.body, fields);
    return fields;
}

namespace {
std::string field(const std::multimap<std::string, std::string> &fields, const std::string &name)
{
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

int number(const std::string &text, int fallback)
{
    try {
        return text.empty() ? fallback : std::stoi(text);
    } catch (...) {
        return fallback;
    }
}
} // namespace

void WebService::installBoardRoutes()
{
    // Type 5: the index entry of an uploaded page or mark, kept for the board requests.
    addJsonRoute("/brasko/blackboard/addsingleblackboard", [this](const httplib::Request &req) {
        bool ok = false;
        const Json::Value entry = LocalServer::parseJson(req.body, &ok);
        if (ok)
            m_boards.add(entry);
        return Json::Value(Json::nullValue);
    });
    // Type 9: the days of a range with pages of the user.
    addJsonRoute("/brasko/blackboard/getCalendarSign", [this](const httplib::Request &req) {
        const auto f = formFields(req);
        return m_boards.calendar(field(f, "unionid"), field(f, "start_time"), field(f, "end_time"));
    });
    // Type 10: one day's pages of the user.
    addJsonRoute("/brasko/blackboard/getQTBlackboardList", [this](const httplib::Request &req) {
        const auto f = formFields(req);
        return m_boards.list(field(f, "unionid"), field(f, "search_time"), number(field(f, "pageNum"), 1),
                             number(field(f, "pageSize"), 50));
    });
    // Type 11: deletes one page of the user; an unknown page is an error.
    addRoute("POST", "/brasko/blackboard/delQtBlackboard", [this](const httplib::Request &req, httplib::Response &res) {
        const auto f = formFields(req);
        long long id = 0;
        try {
            id = std::stoll(field(f, "id"));
        } catch (...) {
            id = -1;
        }
        const bool removed = m_boards.remove(field(f, "unionid"), id);
        res.set_content(LocalServer::toJson(reply(removed ? 0 : 1, removed ? "success" : "no such board",
                                                  Json::Value(Json::nullValue))),
                        "application/json");
    });
}
