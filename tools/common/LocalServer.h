#pragma once

#include <atomic>
#include <functional>
#include <httplib.h>
#include <json/json.h>
#include <map>
#include <mutex>
#include <istream>
#include <string>
#include <vector>

// Base of every local stand-in server: parses the common arguments, binds to a
// loopback address (a port another program listens on is refused, never shared),
// prints "PORT <n>" on stdout once it listens, keeps a request log and applies
// fault modes that tests switch on over "/__control".
//
// Control interface (JSON). Only info answers every caller; the other routes answer a caller
// whose socket belongs to this server's user (or to root), as the kernel's socket table tells:
// the log holds what users sent, and the rest change what the server does.
//   GET  /__control/info    -> {server, root, pid}: tells a caller which of our servers holds the port
//   POST /__control/exit-with <- {pid}: one more process of this server's user to run for (see --exit-with)
//   GET  /__control/log     -> array of {method, path, query, headers, body64, size}
//   POST /__control/reset   -> clears the log and every fault rule
//   POST /__control/fault   <- {mode, path, status, body, delayMs, count, after, bytes}
//        mode: delay | hang | status | empty | cut | slow | drip | gzip | endless
//          drip: the answer's status and headers at once, then `bytes` spaces as its body, one
//                every delayMs (bytes -1: without end)
//          gzip: a 200 answer encoded as gzip whatever was asked, `bytes` spaces once inflated
//          endless: a 200 answer whose chunked body never ends
//        path: prefix the request path must start with ("" = any)
//        count: how many matching requests the rule hits (-1 = all), after: skipped first
class LocalServer
{
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    explicit LocalServer(std::string name);

    // --host H (127.0.0.1), --port N (0 = any free), --root DIR, --log FILE, --exit-with PID,
    // plus extras the caller asked for with addOption and addSecret. Returns false and prints
    // usage on a bad line.
    // --exit-with PID: the server runs for that process (and those added over the control
    // route) and ends once they all have ended; hang-ups and interrupts of their terminal do
    // not end it before them.
    bool parseArgs(int argc, char **argv);
    void addOption(const std::string &flag, std::string *target);
    // A secret never comes from the command line, which every local account can read: flag
    // itself is refused; "<flag>-file FILE" reads it from a regular file of this user that
    // nobody else may read or write (mode 0600), else the environment variable env gives it.
    // what names it in messages ("key secret").
    void addSecret(const std::string &flag, const std::string &env, const std::string &what, std::string *target);
    // True when --exit-with named a process to run for.
    bool watchesProcesses() const { return m_watching; }

    httplib::Server &http() { return m_server; }
    const std::string &root() const { return m_root; }
    const std::string &host() const { return m_host; }
    int port() const { return m_boundPort; }

    // Routes whose requests are logged and subject to the fault rules.
    void get(const std::string &pattern, Handler h);
    void post(const std::string &pattern, Handler h);
    void put(const std::string &pattern, Handler h);
    void del(const std::string &pattern, Handler h);
    void head(const std::string &pattern, Handler h);

    // For handlers registered directly on http(): log and fault in one call.
    // Returns true when a fault answered the request and the handler must not run.
    // bodySize: the size of a body a streaming handler read itself (req.body then holds
    // at most its first part); -1 = req.body is the whole body.
    bool preHandle(const httplib::Request &req, httplib::Response &res, std::string *postFault,
                   long long bodySize = -1);
    void postHandle(const std::string &postFault, const httplib::Request &req, httplib::Response &res);

    void logRequest(const httplib::Request &req, long long bodySize = -1);

    // Binds, prints the port and serves until stop() or the process ends.
    int run();
    void stop() { m_server.stop(); }

    // One side of a TCP connection.
    struct Endpoint
    {
        std::string address;
        int port = -1;
    };
    // The user id owning a caller's end of its connection to this server (a caller on this
    // machine), -1 when the kernel's socket tables show none. Only the caller's end of this very
    // connection counts: the local port alone is shared by the caller's connections elsewhere and
    // by sockets in TIME_WAIT, which belong to no one (the tables show them as root's).
    static long long socketOwner(const Endpoint &caller, const Endpoint &server);
    // The same search in one table's text ("/proc/net/tcp" or, with six, "/proc/net/tcp6").
    static long long socketOwnerIn(std::istream &table, bool six, const Endpoint &caller, const Endpoint &server);

    // Called with the server's control body for server-specific state: "POST /__control/<name>".
    void addControl(const std::string &name, Handler h);
    // Runs on POST /__control/reset, after the log and the fault rules are cleared,
    // so that a server's own scripted state resets with them. Hooks run under the log
    // lock: they touch only their own state, never this object.
    void onReset(std::function<void()> hook);

    // Listening socket options: a port left in TIME_WAIT can be bound again at once, but
    // never one that another socket listens on (no SO_REUSEPORT).
    static void exclusiveListenSocket(int sock);

    static std::string base64(const std::string &data);
    // Text for an XML or HTML element or attribute: & < > " ' escaped.
    static std::string escapeMarkup(const std::string &text);
    static Json::Value parseJson(const std::string &text, bool *ok = nullptr);
    static std::string toJson(const Json::Value &v);

private:
    struct FaultRule
    {
        std::string mode;
        std::string path;
        int status = 500;
        std::string body;
        int delayMs = 0;
        int count = -1;
        int after = 0;
        long long bytes = -1;
    };

    Handler wrap(Handler h);
    // The handler, for callers of this server's user (or root) only; others get 403.
    static Handler ownUserOnly(Handler h);
    struct Secret
    {
        std::string env;
        std::string what;
        std::string file;
        std::string *target = nullptr;
    };

    bool readSecrets();
    // Reads a secret file as addSecret describes it; false with a message on stderr.
    bool readSecretFile(const Secret &secret) const;
    // Adds a process of this server's user to run for; false with the reason.
    bool watchProcess(long long pid, std::string *error);
    void watchLoop();
    // Why host:port cannot be bound, from a probe bind with the same options.
    static std::string bindFailure(const std::string &host, int port);
    std::string takeFault(const std::string &path, FaultRule *rule);
    void sleepInterruptible(int ms);
    // A gzip stream that inflates to `bytes` spaces (made once per size).
    std::string gzipOfSpaces(long long bytes);

    std::string m_name;
    std::string m_host = "127.0.0.1";
    int m_port = 0;
    int m_boundPort = 0;
    std::string m_root;
    std::string m_logFile;
    std::map<std::string, std::string *> m_options;
    std::map<std::string, Secret> m_secrets;
    std::string m_exitWith;
    bool m_watching = false;
    bool m_ending = false;      // under m_mutex
    std::vector<int> m_watched; // pidfds, under m_mutex

    httplib::Server m_server;
    std::mutex m_mutex;
    Json::Value m_log = Json::Value(Json::arrayValue);
    std::vector<FaultRule> m_rules;
    std::vector<std::function<void()>> m_resetHooks;
    std::atomic<unsigned> m_resetGeneration{0};
    std::mutex m_gzipMutex;
    std::map<long long, std::string> m_gzipCache;
};
