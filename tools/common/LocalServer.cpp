#include "LocalServer.h"

#include "SocketOwner.h"
#include "TextForms.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The control routes' bodies: scripted answers and states of the tests.
constexpr long long kControlBody = 16 << 20;
} // namespace

LocalServer::LocalServer(std::string name)
    : m_args(name)
    , m_watch(name)
{
    m_server.set_read_timeout(30, 0);
    m_server.set_write_timeout(30, 0);
    m_server.set_socket_options(exclusiveListenSocket);

    route("GET", "/__control/info", [this](const httplib::Request &, httplib::Response &res) {
        Json::Value v(Json::objectValue);
        v["server"] = m_args.name();
        v["root"] = m_args.root();
        v["pid"] = Json::Int64(::getpid());
        res.set_content(toJson(v), "application/json");
    }, 0);
    addControl("exit-with", [this](const httplib::Request &req, httplib::Response &res) {
        bool ok = false;
        const Json::Value v = parseJson(req.body, &ok);
        if (!ok || !v.isObject() || !v.get("pid", Json::Value()).isIntegral()) {
            res.status = 400;
            res.set_content("{\"error\":\"no pid\"}", "application/json");
            return;
        }
        // A server that runs for nobody in particular runs on until it is stopped.
        if (!m_watching) {
            res.set_content("{\"watching\":false}", "application/json");
            return;
        }
        std::string error;
        if (!m_watch.add(v.get("pid", Json::Value()).asInt64(), &error)) {
            Json::Value e(Json::objectValue);
            e["error"] = error;
            res.status = 403;
            res.set_content(toJson(e), "application/json");
            return;
        }
        res.set_content("{\"watching\":true}", "application/json");
    });
    route("GET", "/__control/log", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content(m_log.json(), "application/json");
    }, 0, ownUserOnly);
    addControl("reset", [this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard<std::mutex> lock(m_resetMutex);
        m_log.clear();
        m_faults.clear();
        for (const auto &hook : m_resetHooks)
            hook();
        res.set_content("{}", "application/json");
    });
    addControl("fault", [this](const httplib::Request &req, httplib::Response &res) {
        bool ok = false;
        const Json::Value v = parseJson(req.body, &ok);
        if (!ok || !m_faults.add(v)) {
            res.status = 400;
            res.set_content("{\"error\":\"bad fault\"}", "application/json");
            return;
        }
        res.set_content("{}", "application/json");
    });
}

bool LocalServer::parseArgs(int argc, char **argv)
{
    if (!m_args.parse(argc, argv))
        return false;
    m_log.setFile(m_args.logFile());
    if (!m_args.exitWith().empty()) {
        std::string error;
        char *end = nullptr;
        const long long pid = std::strtoll(m_args.exitWith().c_str(), &end, 10);
        if (*end != '\0' || !m_watch.add(pid, &error)) {
            std::cerr << m_args.name() << ": cannot run for process " << m_args.exitWith() << ": "
                      << (error.empty() ? "not a process id" : error) << "\n";
            return false;
        }
        m_watching = true;
        // It ends with the processes it runs for, not before them when their terminal closes.
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGINT, SIG_IGN);
    }
    return m_args.readSecrets();
}

void LocalServer::addControl(const std::string &name, Handler h)
{
    route("POST", "/__control/" + name, std::move(h), kControlBody, ownUserOnly);
}

bool LocalServer::ownUserOnly(const httplib::Request &req, httplib::Response &res)
{
    const long long owner = SocketOwner::find({req.remote_addr, req.remote_port}, {req.local_addr, req.local_port});
    if (owner == (long long)::geteuid() || owner == 0)
        return true;
    res.status = 403;
    res.set_content("{\"error\":\"the control routes answer this server's user only\"}", "application/json");
    return false;
}

void LocalServer::onReset(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_resetMutex);
    m_resetHooks.push_back(std::move(hook));
}

bool LocalServer::preHandle(const httplib::Request &req, httplib::Response &res, std::string *postFault,
                            long long bodySize)
{
    m_log.add(req, bodySize);
    return m_faults.before(req, res, postFault);
}

void LocalServer::postHandle(const std::string &postFault, const httplib::Request &, httplib::Response &res)
{
    m_faults.after(postFault, res);
}

LocalServer::Handler LocalServer::wrap(Handler h)
{
    return [this, h](const httplib::Request &req, httplib::Response &res) {
        std::string post;
        if (preHandle(req, res, &post))
            return;
        h(req, res);
        postHandle(post, req, res);
    };
}

namespace {
// A handler of either kind on the server library's routes of a method with a body.
template <class H>
void addWithBody(httplib::Server &server, const std::string &method, const std::string &pattern, H h)
{
    if (method == "POST")
        server.Post(pattern, std::move(h));
    else if (method == "PUT")
        server.Put(pattern, std::move(h));
    else if (method == "DELETE")
        server.Delete(pattern, std::move(h));
}
} // namespace

void LocalServer::route(const std::string &method, const std::string &pattern, Handler h, long long maxBody,
                        Admit admit)
{
    m_server.routes().add(method, pattern, {maxBody, std::move(admit)});
    if (method == "GET")
        m_server.Get(pattern, std::move(h));
    else
        addWithBody(m_server, method, pattern, std::move(h));
}

void LocalServer::route(const std::string &method, const std::string &pattern, ContentHandler h, long long maxBody,
                        Admit admit)
{
    m_server.routes().add(method, pattern, {maxBody, std::move(admit)});
    addWithBody(m_server, method, pattern, std::move(h));
}

void LocalServer::get(const std::string &p, Handler h)
{
    route("GET", p, wrap(std::move(h)), 0);
}
void LocalServer::post(const std::string &p, Handler h, long long maxBody)
{
    route("POST", p, wrap(std::move(h)), maxBody);
}
void LocalServer::put(const std::string &p, Handler h, long long maxBody)
{
    route("PUT", p, wrap(std::move(h)), maxBody);
}
void LocalServer::del(const std::string &p, Handler h)
{
    route("DELETE", p, wrap(std::move(h)), kSmallBody);
}
void LocalServer::head(const std::string &p, Handler h)
{
    // httplib answers HEAD through the GET routes; keep a separate name for clarity.
    get(p, std::move(h));
}

int LocalServer::bind(const std::string &host, int port)
{
    if (port == 0)
        return m_server.bind_to_any_port(host);
    return m_server.bind_to_port(host, port) ? port : -1;
}

int LocalServer::run()
{
    m_boundPort = bind(m_args.host(), m_args.port());
    if (m_boundPort <= 0) {
        std::cerr << m_args.name() << ": cannot listen on " << m_args.host() << ":" << m_args.port() << ": "
                  << bindFailure(m_args.host(), m_args.port()) << "\n";
        return 1;
    }
    if (m_watching)
        m_watch.start();
    std::cout << "PORT " << m_boundPort << std::endl;
    return m_server.serve() ? 0 : 1;
}

void LocalServer::exclusiveListenSocket(int sock)
{
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::string LocalServer::bindFailure(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0)
        return std::string("cannot resolve the address: ") + ::gai_strerror(rc);
    std::string reason = "cannot bind";
    for (addrinfo *a = found; a; a = a->ai_next) {
        const int sock = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (sock < 0)
            continue;
        exclusiveListenSocket(sock);
        int err = 0;
        if (::bind(sock, a->ai_addr, a->ai_addrlen) != 0 || ::listen(sock, 1) != 0)
            err = errno;
        ::close(sock);
        if (err == EADDRINUSE) {
            reason = "the port is already in use by another program";
            break;
        }
        if (err != 0)
            reason = std::strerror(err);
    }
    ::freeaddrinfo(found);
    return reason;
}

std::string LocalServer::base64(const std::string &data)
{
    return TextForms::base64(data);
}

Json::Value LocalServer::parseJson(const std::string &text, bool *ok)
{
    return TextForms::parseJson(text, ok);
}

std::string LocalServer::toJson(const Json::Value &v)
{
    return TextForms::toJson(v);
}

std::string LocalServer::escapeMarkup(const std::string &text)
{
    return TextForms::escapeMarkup(text);
}
