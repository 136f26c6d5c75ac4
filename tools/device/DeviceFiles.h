#pragma once

#include "LocalServer.h"

#include <functional>
#include <string>
#include <thread>

// The device's file server: GET /<path> under the file folder, with Range, on its own
// port. It is a LocalServer of its own, so its log and fault rules are reached at
// http://<host>:<file port>/__control/...
class DeviceFiles
{
public:
    DeviceFiles(std::string root, std::function<bool()> chunked);
    ~DeviceFiles();

    // Serves on a thread of its own. A second device on the same address and port fails to
    // start instead of taking a share of the connections.
    bool start(const std::string &host, int port);

private:
    void serve(const httplib::Request &req, httplib::Response &res);

    LocalServer m_server;
    std::string m_root;
    std::function<bool()> m_chunked;
    std::thread m_thread;
};
