#include "RequestLog.h"

#include "TextForms.h"

#include <fstream>

void RequestLog::add(const httplib::Request &req, long long bodySize)
{
    Json::Value e(Json::objectValue);
    e["method"] = req.method;
    e["path"] = req.path;
    std::string query;
    auto q = req.target.find('?');
    if (q != std::string::npos)
        query = req.target.substr(q + 1);
    e["query"] = query;
    Json::Value headers(Json::objectValue);
    for (const auto &h : req.headers)
        headers[h.first] = h.second;
    e["headers"] = headers;
    const unsigned long long size = bodySize >= 0 ? (unsigned long long)bodySize : req.body.size();
    e["size"] = Json::UInt64(size);
    // Large bodies are logged by size only.
    if (size <= (1u << 20) && req.body.size() == size)
        e["body64"] = TextForms::base64(req.body);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.append(e);
    if (!m_file.empty()) {
        std::ofstream f(m_file, std::ios::app);
        f << req.method << ' ' << req.target << ' ' << size << '\n';
    }
}

std::string RequestLog::json() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return TextForms::toJson(m_entries);
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries = Json::Value(Json::arrayValue);
}
