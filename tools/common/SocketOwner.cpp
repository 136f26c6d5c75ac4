#include "SocketOwner.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/socket.h>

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

long long SocketOwner::find(const Endpoint &caller, const Endpoint &server)
{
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
