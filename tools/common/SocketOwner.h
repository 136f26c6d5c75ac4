#pragma once

#include <istream>
#include <string>

// Who is at the other end of a connection to a local server: the user id owning the caller's
// end, as the kernel's socket tables tell. Only the caller's end of this very connection counts:
// the local port alone is shared by the caller's connections elsewhere and by sockets in
// TIME_WAIT, which belong to no one (the tables show them as root's).
class SocketOwner
{
public:
    // One side of a TCP connection.
    struct Endpoint
    {
        std::string address;
        int port = -1;
    };

    // The owner of the caller's end of its connection to server, -1 when the tables show none.
    static long long find(const Endpoint &caller, const Endpoint &server);
    // The same search in one table's text ("/proc/net/tcp" or, with six, "/proc/net/tcp6").
    static long long findIn(std::istream &table, bool six, const Endpoint &caller, const Endpoint &server);
    // Both ends of a connected socket; false when it has none.
    static bool ends(int sock, Endpoint *peer, Endpoint *own);
};
