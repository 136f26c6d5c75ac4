#include "LocalServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <netdb.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

// The real user id of a process, -1 when it cannot be read.
long long processUid(long long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Uid:", 0) == 0)
            return std::atoll(line.c_str() + 4);
    return -1;
}

bool hasEnded(int pidfd)
{
    pollfd p{pidfd, POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;
}

} // namespace

LocalServer::LocalServer(std::string name)
    : m_name(std::move(name))
{
    m_server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    m_server.set_payload_max_length(size_t(2) << 30);
    m_server.set_read_timeout(30, 0);
    m_server.set_write_timeout(30, 0);
    m_server.set_socket_options(exclusiveListenSocket);

    m_server.Get("/__control/info", [this](const httplib::Request &, httplib::Response &res) {
        Json::Value v(Json::objectValue);
        v["server"] = m_name;
        v["root"] = m_root;
        v["pid"] = Json::Int64(::getpid());
        res.set_content(toJson(v), "application/json");
    });
    m_server.Post("/__control/exit-with", ownUserOnly([this](const httplib::Request &req, httplib::Response &res) {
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
        if (!watchProcess(v.get("pid", Json::Value()).asInt64(), &error)) {
            Json::Value e(Json::objectValue);
            e["error"] = error;
            res.status = 403;
            res.set_content(toJson(e), "application/json");
            return;
        }
        res.set_content("{\"watching\":true}", "application/json");
    }));
    m_server.Get("/__control/log", ownUserOnly([this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard<std::mutex> lock(m_mutex);
        res.set_content(toJson(m_log), "application/json");
    }));
    m_server.Post("/__control/reset", ownUserOnly([this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log = Json::Value(Json::arrayValue);
        m_rules.clear();
        ++m_resetGeneration;
        for (const auto &hook : m_resetHooks)
            hook();
        res.set_content("{}", "application/json");
    }));
    m_server.Post("/__control/fault", ownUserOnly([this](const httplib::Request &req, httplib::Response &res) {
        bool ok = false;
        Json::Value v = parseJson(req.body, &ok);
        if (!ok || !v.isObject()) {
            res.status = 400;
            res.set_content("{\"error\":\"bad fault\"}", "application/json");
            return;
        }
        FaultRule r;
        r.mode = v.get("mode", "status").asString();
        r.path = v.get("path", "").asString();
        r.status = v.get("status", 500).asInt();
        r.body = v.get("body", "").asString();
        r.delayMs = v.get("delayMs", 0).asInt();
        r.count = v.get("count", -1).asInt();
        r.after = v.get("after", 0).asInt();
        r.bytes = v.get("bytes", -1).asInt64();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rules.push_back(r);
        res.set_content("{}", "application/json");
    }));
}

void LocalServer::addOption(const std::string &flag, std::string *target)
{
    m_options[flag] = target;
}

void LocalServer::addSecret(const std::string &flag, const std::string &env, const std::string &what,
                            std::string *target)
{
    Secret secret;
    secret.env = env;
    secret.what = what;
    secret.target = target;
    m_secrets[flag] = secret;
}

bool LocalServer::parseArgs(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (m_secrets.count(a)) {
            std::cerr << m_name << ": " << a << " is refused (the command line is visible to every local account); use "
                      << a << "-file or " << m_secrets[a].env << "\n";
            return false;
        }
        if (i + 1 >= argc) {
            std::cerr << m_name << ": missing value for " << a << "\n";
            return false;
        }
        std::string v = argv[++i];
        if (a == "--host")
            m_host = v;
        else if (a == "--port")
            m_port = std::atoi(v.c_str());
        else if (a == "--root")
            m_root = v;
        else if (a == "--log")
            m_logFile = v;
        else if (a == "--exit-with")
            m_exitWith = v;
        else if (m_options.count(a))
            *m_options[a] = v;
        else if (a.size() > 5 && a.compare(a.size() - 5, 5, "-file") == 0 && m_secrets.count(a.substr(0, a.size() - 5)))
            m_secrets[a.substr(0, a.size() - 5)].file = v;
        else {
            std::cerr << m_name << ": unknown option " << a << "\n"
                      << "usage: " << m_name << " [--host H] [--port N] [--root DIR] [--log FILE] [--exit-with PID]";
            for (const auto &o : m_options)
                std::cerr << " [" << o.first << " V]";
            for (const auto &o : m_secrets)
                std::cerr << " [" << o.first << "-file FILE]";
            std::cerr << "\n";
            return false;
        }
    }
    if (m_host.rfind("127.", 0) != 0 && m_host != "localhost" && m_host != "::1") {
        std::cerr << m_name << ": refusing to listen outside the loopback range: " << m_host << "\n";
        return false;
    }
    if (!m_exitWith.empty()) {
        std::string error;
        char *end = nullptr;
        const long long pid = std::strtoll(m_exitWith.c_str(), &end, 10);
        if (*end != '\0' || !watchProcess(pid, &error)) {
            std::cerr << m_name << ": cannot run for process " << m_exitWith << ": "
                      << (error.empty() ? "not a process id" : error) << "\n";
            return false;
        }
        m_watching = true;
        // It ends with the processes it runs for, not before them when their terminal closes.
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGINT, SIG_IGN);
    }
    return readSecrets();
}

bool LocalServer::readSecrets()
{
    for (auto &entry : m_secrets) {
        Secret &secret = entry.second;
        if (!secret.file.empty()) {
            if (!readSecretFile(secret))
                return false;
        } else if (const char *value = std::getenv(secret.env.c_str()); value && *value) {
            *secret.target = value;
        }
    }
    return true;
}

bool LocalServer::readSecretFile(const Secret &secret) const
{
    const std::string what = m_name + ": the " + secret.what + " file " + secret.file;
    const int fd = ::open(secret.file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << m_name << ": cannot open the " << secret.what << " file " << secret.file << ": "
                  << std::strerror(errno) << "\n";
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        std::cerr << what << " is not a regular file\n";
    else if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        std::cerr << what << " must belong to this user and be readable by nobody else (mode 0600)\n";
        ok = false;
    }
    std::string text;
    char buf[512];
    ssize_t n = 0;
    while (ok && (n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 4096)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    if (!ok || n < 0)
        return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty()) {
        std::cerr << what << " is empty\n";
        return false;
    }
    *secret.target = text;
    return true;
}

bool LocalServer::watchProcess(long long pid, std::string *error)
{
    if (pid <= 0 || pid > INT_MAX) {
        *error = "not a process id";
        return false;
    }
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0) {
        *error = errno == ESRCH ? "no such process" : std::strerror(errno);
        return false;
    }
    // The process read is the one the descriptor holds when it still runs afterwards.
    if (processUid(pid) != (long long)::geteuid() || hasEnded(fd)) {
        ::close(fd);
        *error = "not a running process of this server's user";
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ending) {
        ::close(fd);
        *error = "the server is ending";
        return false;
    }
    m_watched.push_back(fd);
    return true;
}

void LocalServer::watchLoop()
{
    for (;;) {
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int fd : m_watched)
                fds.push_back(pollfd{fd, POLLIN, 0});
        }
        // A process added meanwhile is watched from the next round on.
        ::poll(fds.data(), fds.size(), 250);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const pollfd &p : fds) {
            if (p.revents == 0)
                continue;
            ::close(p.fd);
            m_watched.erase(std::remove(m_watched.begin(), m_watched.end(), p.fd), m_watched.end());
        }
        if (m_watched.empty()) {
            m_ending = true;
            break;
        }
    }
    std::cerr << m_name << ": the processes it ran for have ended" << std::endl;
    std::_Exit(0);
}

void LocalServer::addControl(const std::string &name, Handler h)
{
    m_server.Post("/__control/" + name, ownUserOnly(std::move(h)));
}

LocalServer::Handler LocalServer::ownUserOnly(Handler h)
{
    return [h](const httplib::Request &req, httplib::Response &res) {
        const long long owner = socketOwner({req.remote_addr, req.remote_port}, {req.local_addr, req.local_port});
        if (owner != (long long)::geteuid() && owner != 0) {
            res.status = 403;
            res.set_content("{\"error\":\"the control routes answer this server's user only\"}", "application/json");
            return;
        }
        h(req, res);
    };
}

namespace {

// An address as the socket tables print it: each 32-bit word as the number its bytes make in
// memory, IPv4 as the last word (and, in the IPv6 table, as ::ffff:a.b.c.d). False when address
// is not a numeric one.
bool tableWords(const std::string &address, bool six, uint32_t words[4])
{
    in_addr a4{};
    in6_addr a6{};
    std::memset(words, 0, 4 * sizeof(uint32_t));
    if (::inet_pton(AF_INET, address.c_str(), &a4) == 1) {
        if (six)
            words[2] = htonl(0xffff);
        words[3] = a4.s_addr;
        return true;
    }
    if (::inet_pton(AF_INET6, address.c_str(), &a6) != 1)
        return false;
    std::memcpy(words, &a6, 4 * sizeof(uint32_t));
    if (!six) {
        // A v4-mapped caller shows in the IPv4 table when the server listens on IPv4.
        if (!IN6_IS_ADDR_V4MAPPED(&a6))
            return false;
        words[0] = words[1] = words[2] = 0;
    }
    return true;
}

// "HEX:PORT" from a table against words and port.
bool sameEndpoint(const std::string &field, bool six, const uint32_t words[4], int port)
{
    const size_t colon = field.find(':');
    if (colon == std::string::npos || colon != (six ? 32u : 8u))
        return false;
    try {
        if (std::stoi(field.substr(colon + 1), nullptr, 16) != port)
            return false;
        for (size_t i = 0; i < colon / 8; ++i)
            if (uint32_t(std::stoul(field.substr(i * 8, 8), nullptr, 16)) != words[six ? i : 3])
                return false;
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

} // namespace

long long LocalServer::socketOwner(const Endpoint &caller, const Endpoint &server)
{
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        const long long uid = socketOwnerIn(in, std::strcmp(table, "/proc/net/tcp6") == 0, caller, server);
        if (uid >= 0)
            return uid;
    }
    return -1;
}

long long LocalServer::socketOwnerIn(std::istream &table, bool six, const Endpoint &caller, const Endpoint &server)
{
    static const std::string kTimeWait = "06";
    uint32_t callerWords[4], serverWords[4];
    if (!tableWords(caller.address, six, callerWords) || !tableWords(server.address, six, serverWords))
        return -1;
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        long long uid = -1;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        if (state == kTimeWait)
            continue;
        if (sameEndpoint(local, six, callerWords, caller.port) && sameEndpoint(remote, six, serverWords, server.port))
            return uid;
    }
    return -1;
}

void LocalServer::onReset(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resetHooks.push_back(std::move(hook));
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
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&out[0]),
                            reinterpret_cast<const unsigned char *>(data.data()), int(data.size()));
    out.resize(size_t(n));
    return out;
}

Json::Value LocalServer::parseJson(const std::string &text, bool *ok)
{
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    Json::Value v;
    std::string errs;
    bool good = r->parse(text.data(), text.data() + text.size(), &v, &errs);
    if (ok)
        *ok = good;
    return v;
}

std::string LocalServer::toJson(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

void LocalServer::logRequest(const httplib::Request &req, long long bodySize)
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
        e["body64"] = base64(req.body);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.append(e);
    if (!m_logFile.empty()) {
        std::ofstream f(m_logFile, std::ios::app);
        f << req.method << ' ' << req.target << ' ' << size << '\n';
    }
}

std::string LocalServer::takeFault(const std::string &path, FaultRule *rule)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (path.rfind(it->path, 0) != 0)
            continue;
        if (it->after > 0) {
            --it->after;
            continue;
        }
        if (it->count == 0)
            continue;
        *rule = *it;
        if (it->count > 0)
            --it->count;
        return rule->mode;
    }
    return std::string();
}

void LocalServer::sleepInterruptible(int ms)
{
    const unsigned gen = m_resetGeneration;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && gen == m_resetGeneration)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool LocalServer::preHandle(const httplib::Request &req, httplib::Response &res, std::string *postFault,
                            long long bodySize)
{
    logRequest(req, bodySize);
    FaultRule rule;
    const std::string mode = takeFault(req.path, &rule);
    postFault->clear();
    if (mode.empty())
        return false;
    if (mode == "delay") {
        sleepInterruptible(rule.delayMs);
        return false;
    }
    if (mode == "hang") {
        // Never answers within any client's patience; ends on reset or after the delay.
        sleepInterruptible(rule.delayMs > 0 ? rule.delayMs : 120000);
        res.status = 503;
        return true;
    }
    if (mode == "status") {
        res.status = rule.status;
        res.set_content(rule.body, "text/plain");
        return true;
    }
    if (mode == "empty") {
        res.status = 200;
        res.set_content("", "text/plain");
        return true;
    }
    // the other modes shape the handler's own answer
    *postFault = mode + ":" + std::to_string(rule.delayMs) + ":" + std::to_string(rule.bytes);
    return false;
}

void LocalServer::postHandle(const std::string &postFault, const httplib::Request &, httplib::Response &res)
{
    if (postFault.empty())
        return;
    const size_t first = postFault.find(':');
    const size_t second = postFault.find(':', first + 1);
    const std::string mode = postFault.substr(0, first);
    const int delayMs = std::atoi(postFault.substr(first + 1).c_str());
    const long long bytes = std::atoll(postFault.substr(second + 1).c_str());
    auto body = std::make_shared<std::string>(res.body);
    std::string type = res.get_header_value("Content-Type");
    if (type.empty())
        type = "application/octet-stream";
    res.body.clear();
    res.headers.erase("Content-Type"); // the content provider names it
    if (mode == "cut") {
        // Announces the whole length, sends half of it, then drops the connection.
        res.set_content_provider(body->size(), type, [body](size_t offset, size_t, httplib::DataSink &sink) {
            const size_t half = body->size() / 2;
            if (offset < half)
                sink.write(body->data() + offset, half - offset);
            return offset < half;
        });
    } else if (mode == "slow") {
        const int pause = delayMs > 0 ? delayMs : 200;
        res.set_content_provider(body->size(), type, [body, pause](size_t offset, size_t, httplib::DataSink &sink) {
            const size_t chunk = std::min<size_t>(4096, body->size() - offset);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            sink.write(body->data() + offset, chunk);
            return true;
        });
    } else if (mode == "drip") {
        const int pause = delayMs > 0 ? delayMs : 500;
        const unsigned generation = m_resetGeneration;
        auto sent = std::make_shared<long long>(0);
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, pause, bytes, generation, sent](size_t, httplib::DataSink &sink) {
                                             if (bytes >= 0 && *sent >= bytes) {
                                                 sink.done();
                                                 return true;
                                             }
                                             sleepInterruptible(pause);
                                             if (generation != m_resetGeneration || !sink.is_writable())
                                                 return false;
                                             ++*sent;
                                             return sink.write(" ", 1);
                                         });
    } else if (mode == "gzip") {
        auto packed = std::make_shared<std::string>(gzipOfSpaces(bytes > 0 ? bytes : 0));
        res.status = 200;
        res.set_header("Content-Encoding", "gzip");
        // A sized answer: the server library compresses only chunked or whole bodies of its own.
        res.set_content_provider(
            packed->size(), "application/json", [packed](size_t offset, size_t length, httplib::DataSink &sink) {
                return sink.write(packed->data() + offset, std::min(length, packed->size() - offset));
            });
    } else if (mode == "endless") {
        const unsigned generation = m_resetGeneration;
        auto block = std::make_shared<std::string>(64 * 1024, ' ');
        res.status = 200;
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, block, generation](size_t, httplib::DataSink &sink) {
                                             if (generation != m_resetGeneration || !sink.is_writable())
                                                 return false;
                                             return sink.write(block->data(), block->size());
                                         });
    }
}

std::string LocalServer::gzipOfSpaces(long long bytes)
{
    std::lock_guard<std::mutex> lock(m_gzipMutex);
    const auto known = m_gzipCache.find(bytes);
    if (known != m_gzipCache.end())
        return known->second;
    // One MiB of spaces deflated without history: its blocks can follow one another any number
    // of times, so a stream of any size is made without compressing it.
    const uLong kBlock = 1 << 20;
    const std::string spaces(kBlock, ' ');
    std::string block(deflateBound(nullptr, kBlock) + 64, '\0');
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(spaces.data()));
    z.avail_in = uInt(kBlock);
    z.next_out = reinterpret_cast<Bytef *>(&block[0]);
    z.avail_out = uInt(block.size());
    deflate(&z, Z_SYNC_FLUSH); // ends on a byte boundary, not the last block
    block.resize(block.size() - z.avail_out);
    deflateEnd(&z);

    const long long whole = bytes / (long long)kBlock;
    const uLong rest = uLong(bytes % (long long)kBlock);
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out.reserve(out.size() + size_t(whole + 1) * block.size() + 64);
    uLong crc = crc32(0L, Z_NULL, 0);
    const uLong blockCrc = crc32(crc, reinterpret_cast<const Bytef *>(spaces.data()), uInt(kBlock));
    for (long long i = 0; i < whole; ++i) {
        out += block;
        crc = crc32_combine(crc, blockCrc, kBlock);
    }
    // The rest in stored blocks, then an empty last block.
    for (uLong left = rest; left > 0;) {
        const uLong n = std::min<uLong>(left, 0xffff);
        const unsigned char head[5] = {0x00, (unsigned char)(n & 0xff), (unsigned char)(n >> 8),
                                       (unsigned char)(~n & 0xff), (unsigned char)((~n >> 8) & 0xff)};
        out.append(reinterpret_cast<const char *>(head), 5);
        out.append(spaces.data(), n);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(spaces.data()), uInt(n));
        left -= n;
    }
    out.append("\x03\x00", 2);
    const uLong size = uLong(bytes & 0xffffffff);
    for (int shift = 0; shift < 32; shift += 8)
        out += char((crc >> shift) & 0xff);
    for (int shift = 0; shift < 32; shift += 8)
        out += char((size >> shift) & 0xff);
    m_gzipCache[bytes] = out;
    return out;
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

void LocalServer::get(const std::string &p, Handler h)
{
    m_server.Get(p, wrap(std::move(h)));
}
void LocalServer::post(const std::string &p, Handler h)
{
    m_server.Post(p, wrap(std::move(h)));
}
void LocalServer::put(const std::string &p, Handler h)
{
    m_server.Put(p, wrap(std::move(h)));
}
void LocalServer::del(const std::string &p, Handler h)
{
    m_server.Delete(p, wrap(std::move(h)));
}
void LocalServer::head(const std::string &p, Handler h)
{
    // httplib answers HEAD through the GET routes; keep a separate name for clarity.
    m_server.Get(p, wrap(std::move(h)));
}

int LocalServer::run()
{
    if (m_port == 0)
        m_boundPort = m_server.bind_to_any_port(m_host);
    else
        m_boundPort = m_server.bind_to_port(m_host, m_port) ? m_port : -1;
    if (m_boundPort <= 0) {
        std::cerr << m_name << ": cannot listen on " << m_host << ":" << m_port << ": " << bindFailure(m_host, m_port)
                  << "\n";
        return 1;
    }
    if (m_watching)
        std::thread([this] { watchLoop(); }).detach();
    std::cout << "PORT " << m_boundPort << std::endl;
    return m_server.listen_after_bind() ? 0 : 1;
}

std::string LocalServer::escapeMarkup(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
