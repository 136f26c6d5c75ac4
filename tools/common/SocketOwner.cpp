#include "SocketOwner.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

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

bool endpointOf(const sockaddr_storage &addr, socklen_t len, SocketOwner::Endpoint *out)
{
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr *>(&addr), len, host, sizeof host, nullptr, 0,
                      NI_NUMERICHOST) != 0)
        return false;
    out->address = host;
    if (addr.ss_family == AF_INET)
        out->port = ntohs(reinterpret_cast<const sockaddr_in *>(&addr)->sin_port);
    else if (addr.ss_family == AF_INET6)
        out->port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&addr)->sin6_port);
    else
        return false;
    return true;
}

// An address into the words of a diagnostic request of family (IPv4: the first word).
bool diagWords(const std::string &address, int family, __be32 words[4])
{
    std::memset(words, 0, 4 * sizeof(__be32));
    return ::inet_pton(family, address.c_str(), words) == 1;
}

// The owner of the caller's end as the kernel tells it for that very connection, asked over the
// socket diagnostics: one look-up whatever the number of sockets. answered: false when the
// kernel cannot be asked (the tables are read instead).
long long askKernel(const SocketOwner::Endpoint &caller, const SocketOwner::Endpoint &server, bool *answered)
{
    *answered = false;
    struct
    {
        nlmsghdr head;
        inet_diag_req_v2 req;
    } ask{};
    in_addr probe{};
    const int family = ::inet_pton(AF_INET, caller.address.c_str(), &probe) == 1 ? AF_INET : AF_INET6;
    if (caller.port < 0 || server.port < 0 || !diagWords(caller.address, family, ask.req.id.idiag_src) ||
        !diagWords(server.address, family, ask.req.id.idiag_dst))
        return -1;
    ask.head.nlmsg_len = sizeof ask;
    ask.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.head.nlmsg_flags = NLM_F_REQUEST;
    ask.req.sdiag_family = uint8_t(family);
    ask.req.sdiag_protocol = IPPROTO_TCP;
    ask.req.idiag_states = ~0u;
    ask.req.id.idiag_sport = htons(uint16_t(caller.port));
    ask.req.id.idiag_dport = htons(uint16_t(server.port));
    ask.req.id.idiag_cookie[0] = ask.req.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return -1;
    const timeval patience{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    long long uid = -1;
    alignas(nlmsghdr) char reply[8192];
    if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) == sizeof ask) {
        const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
        const auto *head = reinterpret_cast<const nlmsghdr *>(reply);
        if (n >= ssize_t(sizeof(nlmsghdr)) && NLMSG_OK(head, size_t(n))) {
            if (head->nlmsg_type == SOCK_DIAG_BY_FAMILY && head->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                const auto *msg = static_cast<const inet_diag_msg *>(NLMSG_DATA(head));
                *answered = true;
                const uint8_t kTimeWait = 6;
                if (msg->idiag_state != kTimeWait)
                    uid = msg->idiag_uid;
            } else if (head->nlmsg_type == NLMSG_ERROR &&
                       head->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
                // No such socket is an answer too; a kernel without the diagnostics is none.
                const int error = -static_cast<const nlmsgerr *>(NLMSG_DATA(head))->error;
                *answered = error == ENOENT;
            }
        }
    }
    ::close(fd);
    return uid;
}

} // namespace

long long SocketOwner::find(const Endpoint &caller, const Endpoint &server)
{
    bool answered = false;
    const long long uid = askKernel(caller, server, &answered);
    if (answered)
        return uid;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        const long long uid = findIn(in, std::strcmp(table, "/proc/net/tcp6") == 0, caller, server);
        if (uid >= 0)
            return uid;
    }
    return -1;
}

long long SocketOwner::findIn(std::istream &table, bool six, const Endpoint &caller, const Endpoint &server)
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

bool SocketOwner::ends(int sock, Endpoint *peer, Endpoint *own)
{
    sockaddr_storage a{}, b{};
    socklen_t la = sizeof a, lb = sizeof b;
    return ::getpeername(sock, reinterpret_cast<sockaddr *>(&a), &la) == 0 && endpointOf(a, la, peer) &&
           ::getsockname(sock, reinterpret_cast<sockaddr *>(&b), &lb) == 0 && endpointOf(b, lb, own);
}
