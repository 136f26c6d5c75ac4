#pragma once

#include "FaultRules.h"
#include "GuardedServer.h"
#include "ProcessWatch.h"
#include "RequestLog.h"
#include "ServerArguments.h"

#include <atomic>
#include <functional>
#include <httplib.h>
#include <json/json.h>
#include <mutex>
#include <string>
#include <vector>

// Base of every local stand-in server: parses the common arguments (ServerArguments), binds to a
// loopback address (a port another program listens on is refused, never shared), prints
// "PORT <n>" on stdout once it listens, keeps a request log (RequestLog) and applies fault modes
// (FaultRules) that tests switch on over "/__control". It serves through GuardedServer, which
// bounds what one peer may hold: connections, the time to send a request, its head and its body
// (each route's own maximum).
//
// Control interface (JSON). Only info answers every caller; the other routes answer a caller
// whose socket belongs to this server's user (or to root), as the kernel's socket table tells,
// before a byte of the body is read: the log holds what users sent, and the rest change what
// the server does.
//   GET  /__control/info    -> {server, root, pid}: tells a caller which of our servers holds the port
//   POST /__control/exit-with <- {pid}: one more process of this server's user to run for (see --exit-with)
//   GET  /__control/log     -> array of {method, path, query, headers, body64, size}
//   POST /__control/reset   -> clears the log and every fault rule
//   POST /__control/fault   <- a fault rule, see FaultRules.h
class LocalServer
{
public:
    using Handler = httplib::Server::Handler;
    using ContentHandler = httplib::Server::HandlerWithContentReader;
    using Admit = RouteLimits::Admit;
    // The largest body a route takes unless it names its own.
    static constexpr long long kSmallBody = 1 << 20;

    explicit LocalServer(std::string name);

    // --host H (127.0.0.1), --port N (0 = any free), --root DIR, --log FILE, --exit-with PID,
    // plus extras the caller asked for with addOption and addSecret. Returns false and prints
    // usage on a bad line.
    // --exit-with PID: the server runs for that process (and those added over the control
    // route) and ends once they all have ended; hang-ups and interrupts of their terminal do
    // not end it before them.
    bool parseArgs(int argc, char **argv);
    void addOption(const std::string &flag, std::string *target) { m_args.addOption(flag, target); }
    // See ServerArguments::addSecret: never from the command line.
    void addSecret(const std::string &flag, const std::string &env, const std::string &what, std::string *target)
    {
        m_args.addSecret(flag, env, what, target);
    }
    // True when --exit-with named a process to run for.
    bool watchesProcesses() const { return m_watching; }

    // For the server's socket options. Routes go through get, post, ... and route, which give
    // them their limits: a route added on http() directly takes a body of 64 KiB at most.
    httplib::Server &http() { return m_server; }
    const std::string &root() const { return m_args.root(); }
    const std::string &host() const { return m_args.host(); }
    int port() const { return m_boundPort; }

    // Routes whose requests are logged and subject to the fault rules. A body over maxBody is
    // refused (413) before it is held.
    void get(const std::string &pattern, Handler h);
    void post(const std::string &pattern, Handler h, long long maxBody = kSmallBody);
    void put(const std::string &pattern, Handler h, long long maxBody = kSmallBody);
    void del(const std::string &pattern, Handler h);
    void head(const std::string &pattern, Handler h);
    // A route whose handler logs and applies the faults itself (preHandle, postHandle). admit,
    // when given, judges the request on its head alone, before a byte of its body is read, and
    // answers it when it refuses.
    void route(const std::string &method, const std::string &pattern, Handler h, long long maxBody,
               Admit admit = Admit());
    // The same for a handler that reads the body itself, as it arrives.
    void route(const std::string &method, const std::string &pattern, ContentHandler h, long long maxBody,
               Admit admit = Admit());

    // For handlers registered with route(): log and fault in one call.
    // Returns true when a fault answered the request and the handler must not run.
    // bodySize: the size of a body a streaming handler read itself (req.body then holds
    // at most its first part); -1 = req.body is the whole body.
    bool preHandle(const httplib::Request &req, httplib::Response &res, std::string *postFault,
                   long long bodySize = -1);
    void postHandle(const std::string &postFault, const httplib::Request &req, httplib::Response &res);

    void logRequest(const httplib::Request &req, long long bodySize = -1) { m_log.add(req, bodySize); }

    // Binds --host and --port, prints the port and serves until stop() or the process ends.
    int run();
    // Binds host:port (0: any free port): the port, or -1.
    int bind(const std::string &host, int port);
    // Serves what bind() bound until stop().
    bool serve() { return m_server.serve(); }
    void stop() { m_server.halt(); }

    // Called with the server's control body for server-specific state: "POST /__control/<name>".
    void addControl(const std::string &name, Handler h);
    // Runs on POST /__control/reset, after the log and the fault rules are cleared,
    // so that a server's own scripted state resets with them. Hooks run under the reset
    // lock: they touch only their own state, never this object.
    void onReset(std::function<void()> hook);

    // Listening socket options: a port left in TIME_WAIT can be bound again at once, but
    // never one that another socket listens on (no SO_REUSEPORT).
    static void exclusiveListenSocket(int sock);

    // The text forms of TextForms, kept here for the servers built on this class.
    static std::string base64(const std::string &data);
    // Text for an XML or HTML element or attribute: & < > " ' escaped.
    static std::string escapeMarkup(const std::string &text);
    static Json::Value parseJson(const std::string &text, bool *ok = nullptr);
    static std::string toJson(const Json::Value &v);

private:
    Handler wrap(Handler h);
    // Passes callers whose end of the connection belongs to this server's user (or root);
    // answers the others 403.
    static bool ownUserOnly(const httplib::Request &req, httplib::Response &res);
    // Why host:port cannot be bound, from a probe bind with the same options.
    static std::string bindFailure(const std::string &host, int port);

    ServerArguments m_args;
    ProcessWatch m_watch;
    bool m_watching = false;
    int m_boundPort = 0;

    GuardedServer m_server;
    RequestLog m_log;
    FaultRules m_faults;
    std::mutex m_resetMutex;
    std::vector<std::function<void()>> m_resetHooks;
};
