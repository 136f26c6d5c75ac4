#pragma once

#include "RouteLimits.h"
#include "SocketOwner.h"

#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <map>
#include <mutex>
#include <set>
#include <string>

// An HTTP server that bounds what one peer may hold. A peer is the account owning the caller's
// end of the connection, as the kernel's socket tables tell (on loopback every account shares
// the address), else the caller's address.
// - Connections: at most perPeer of one peer and total in all at once, of which the other
//   accounts together leave the server's own account its perPeer; one more is answered 503 and
//   closed at once, never queued behind the others. Each connection has a thread of its own, so
//   that neither accepting nor serving waits on a slow peer.
// - Time: a request has requestTime from its first byte, plus a second for every bodyRate bytes
//   of the body it declares, whatever pace its bytes come at; past that it is answered 408.
// - Size: a head of at most headBytes (431); a body of at most its route's maximum (413),
//   refused from Content-Length before a byte of it is read, or cut while it is read. A body
//   that the server library would inflate is refused (415). The route's own check of the head
//   runs before the body too.
class GuardedServer : public httplib::Server
{
public:
    struct Limits
    {
        int perPeer = 32;
        int total = 256;
        std::chrono::milliseconds requestTime{10000};
        long long bodyRate = 1 << 20;
        long long headBytes = 64 * 1024;
        long long unroutedBody = 64 * 1024;
    };

    GuardedServer();
    ~GuardedServer() override;

    RouteLimits &routes() { return m_routes; }
    const Limits &limits() const { return m_limits; }

    // Serves the port bound with bind_to_port or bind_to_any_port until halt(); false when the
    // listening socket fails.
    bool serve();
    // Ends serve() (or makes it return at once): no more connections, the open ones are shut.
    void halt();
    // The request this thread serves goes unanswered: its connection is shut at once.
    static void dropConnection();

private:
    struct Connection;
    // The connection this thread serves.
    static thread_local Connection *t_connection;

    void admit(int sock);
    void refuse(int sock) const;
    void serveConnection(int sock, const SocketOwner::Endpoint &peer, const SocketOwner::Endpoint &own);
    void release(int sock, const std::string &peer);
    // Judges the request's head once, before its body: false when refused (res holds the answer).
    bool gate(const httplib::Request &req, httplib::Response &res);

    Limits m_limits;
    RouteLimits m_routes;
    int m_wake[2] = {-1, -1};

    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_halting = false;
    int m_open = 0;
    std::map<std::string, int> m_perPeer;
    std::set<int> m_sockets;
};
