#include "GuardedServer.h"

#include "RequestStream.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kBacklog = 1024;
// Room for the framing of a chunked body beyond its route's maximum.
constexpr long long kChunkFraming = 64 * 1024;
// What a refused request may still send while its peer reads the answer.
constexpr std::chrono::milliseconds kLinger{2000};
constexpr long long kLingerBytes = 16 << 20;

// The methods whose requests the server library reads a body for.
bool carriesBody(const std::string &method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// A Content-Length as digits only; -1 when it is not one.
long long contentLength(const std::string &text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoll(text.c_str());
}

void refusal(httplib::Response &res, int status, const std::string &text)
{
    res.status = status;
    res.set_content(text, "text/plain");
}

} // namespace

struct GuardedServer::Connection
{
    RequestStream &stream;
    bool gated = false;
    bool refused = false;
    bool close = false; // the body was left unread: the connection cannot carry another request
};

thread_local GuardedServer::Connection *GuardedServer::t_connection = nullptr;

GuardedServer::GuardedServer()
{
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        return gate(req, res) ? HandlerResponse::Unhandled : HandlerResponse::Handled;
    });
    set_expect_100_continue_handler(
        [this](const httplib::Request &req, httplib::Response &res) { return gate(req, res) ? 100 : res.status; });
    set_post_routing_handler([](const httplib::Request &, httplib::Response &res) {
        if (t_connection && t_connection->close && res.get_header_value("Connection") != "close") {
            res.headers.erase("Keep-Alive");
            res.set_header("Connection", "close");
        }
    });
}

GuardedServer::~GuardedServer()
{
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

bool GuardedServer::serve()
{
    const int listener = svr_sock_;
    if (listener < 0 || m_wake[0] < 0)
        return false;
    // A deeper queue than the library's, so that a burst of connections does not drop others.
    ::listen(listener, kBacklog);
    ::fcntl(listener, F_SETFL, ::fcntl(listener, F_GETFL) | O_NONBLOCK);
    bool ok = true;
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            ok = false;
            break;
        }
        if (fds[1].revents != 0)
            break;
        for (;;) {
            const int sock = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (sock >= 0) {
                admit(sock);
                continue;
            }
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(10)); // it waits in the queue
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                ok = false;
            break;
        }
        if (!ok)
            break;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_halting = true;
    for (int sock : m_sockets)
        ::shutdown(sock, SHUT_RDWR);
    m_released.wait(lock, [this] { return m_open == 0; });
    const int closing = svr_sock_.exchange(INVALID_SOCKET);
    if (closing >= 0)
        ::close(closing);
    return ok;
}

void GuardedServer::halt()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_halting = true;
    }
    const char byte = 1;
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], &byte, 1);
}

void GuardedServer::dropConnection()
{
    if (!t_connection)
        return;
    // The answer's writes fail, and the connection ends with them.
    ::shutdown(t_connection->stream.socket(), SHUT_RDWR);
}

void GuardedServer::admit(int sock)
{
    SocketOwner::Endpoint peer, own;
    if (!SocketOwner::ends(sock, &peer, &own)) {
        ::close(sock); // gone already
        return;
    }
    const long long owner = SocketOwner::find(peer, own);
    const std::string key = owner >= 0 ? "user " + std::to_string(owner) : "address " + peer.address;
    static const std::string ownUser = "user " + std::to_string(::geteuid());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The other accounts together leave this server's own account its share of the total.
        const auto mine = m_perPeer.find(ownUser);
        const int others = m_open - (mine == m_perPeer.end() ? 0 : mine->second);
        if (m_halting || m_perPeer[key] >= m_limits.perPeer ||
            (key != ownUser && others >= m_limits.total - m_limits.perPeer)) {
            if (m_perPeer[key] == 0)
                m_perPeer.erase(key);
            refuse(sock);
            return;
        }
        ++m_open;
        ++m_perPeer[key];
        m_sockets.insert(sock);
    }
    try {
        std::thread([this, sock, key, peer, own] {
            serveConnection(sock, peer, own);
            release(sock, key);
        }).detach();
    } catch (const std::system_error &) {
        release(sock, key);
    }
}

void GuardedServer::refuse(int sock) const
{
    static const std::string text = "this server holds as many connections of this caller as it takes\n";
    static const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: " +
                                      std::to_string(text.size()) +
                                      "\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" + text;
    (void)::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(sock);
}

void GuardedServer::release(int sock, const std::string &peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Closed under the lock: halting shuts only sockets that are still this server's.
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    m_sockets.erase(sock);
    if (--m_perPeer[peer] <= 0)
        m_perPeer.erase(peer);
    --m_open;
    m_released.notify_all();
}

void GuardedServer::serveConnection(int sock, const SocketOwner::Endpoint &peer, const SocketOwner::Endpoint &own)
{
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    using std::chrono::microseconds;
    const auto readWait =
        std::chrono::duration_cast<milliseconds>(seconds(read_timeout_sec_) + microseconds(read_timeout_usec_));
    const auto writeWait =
        std::chrono::duration_cast<milliseconds>(seconds(write_timeout_sec_) + microseconds(write_timeout_usec_));
    RequestStream stream(sock, peer, own, m_wake[0], readWait, writeWait);
    Connection connection{stream};
    t_connection = &connection;
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        if (!stream.awaitRequest(seconds(keep_alive_timeout_sec_)))
            break;
        stream.beginRequest(RequestStream::Clock::now() + m_limits.requestTime, m_limits.headBytes);
        connection.gated = connection.refused = connection.close = false;
        bool closed = false;
        const bool ok = process_request(stream, left == 1, closed, nullptr);
        stream.endRequest();
        if (stream.failure() != RequestStream::Failure::None)
            stream.answerFailure();
        if (stream.failure() != RequestStream::Failure::None || connection.close) {
            stream.linger(kLinger, kLingerBytes);
            break;
        }
        if (!ok || closed)
            break;
    }
    t_connection = nullptr;
}

bool GuardedServer::gate(const httplib::Request &req, httplib::Response &res)
{
    Connection *c = t_connection;
    if (!c)
        return true;
    if (c->gated)
        return !c->refused;
    c->gated = true;
    const RouteLimits::Rule *rule = m_routes.find(req.method, req.path);
    long long bodyBytes = -1;
    if (carriesBody(req.method)) {
        const long long max = rule ? rule->maxBody : m_limits.unroutedBody;
        const std::string encoding = req.get_header_value("Content-Encoding");
        const long long length = contentLength(req.get_header_value("Content-Length"));
        int status = 0;
        std::string why;
        if (!encoding.empty() && strcasecmp(encoding.c_str(), "identity") != 0) {
            status = 415;
            why = "a request body is taken as it is, never encoded\n";
        } else if (strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0) {
            bodyBytes = max + kChunkFraming;
        } else if (req.has_header("Content-Length")) {
            if (length < 0 || req.get_header_value_count("Content-Length") != 1) {
                status = 400;
                why = "the request's Content-Length is not a length\n";
            } else if (length > max) {
                status = 413;
                why = "the request's body is larger than this route takes\n";
            }
            bodyBytes = length;
        }
        if (status != 0) {
            refusal(res, status, why);
            c->refused = c->close = true;
            return false;
        }
    }
    c->stream.beginBody(bodyBytes, std::chrono::milliseconds(std::max(0LL, bodyBytes) * 1000 / m_limits.bodyRate));
    if (rule && rule->admit && !rule->admit(req, res)) {
        c->refused = c->close = true;
        return false;
    }
    return true;
}
