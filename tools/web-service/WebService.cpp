#include "WebService.h"

WebService::WebService(LocalServer &server)
    : m_server(server)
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
    addJsonRoute("/brasko/blackboard/addsingleblackboard",
                 [](const httplib::Request &) { return Json::Value(Json::nullValue); });
    addJsonRoute("/brasko/weixin/getwxinfobywxid", [](const httplib::Request &) {
        Json::Value data(Json::objectValue);
        data["nickname"] = "Teacher";
        data["headimgurl"] = "";
        return data;
    });
    addJsonRoute("/brasko/blackboard/getCalendarSign",
                 [](const httplib::Request &) { return Json::Value(Json::arrayValue); });
    addJsonRoute("/brasko/blackboard/getQTBlackboardList", [](const httplib::Request &) {
        Json::Value data(Json::objectValue);
        data["totalCount"] = 0;
        data["data"] = Json::Value(Json::arrayValue);
        return data;
    });
    addJsonRoute("/brasko/blackboard/delQtBlackboard",
                 [](const httplib::Request &) { return Json::Value(Json::nullValue); });
}
