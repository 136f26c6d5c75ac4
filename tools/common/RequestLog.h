#pragma once

#include <httplib.h>
#include <json/json.h>
#include <mutex>
#include <string>

// What callers sent a local server, for the tests to read over "/__control/log": method, path,
// query, headers and the body (base64, up to 1 MiB; larger bodies by size only). With a file,
// each request also adds a line "METHOD TARGET SIZE" to it.
class RequestLog
{
public:
    void setFile(const std::string &path) { m_file = path; }
    // bodySize: the size of a body a streaming handler read itself (req.body then holds at most
    // its first part); -1 = req.body is the whole body.
    void add(const httplib::Request &req, long long bodySize = -1);
    std::string json() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    Json::Value m_entries = Json::Value(Json::arrayValue);
    std::string m_file;
};
