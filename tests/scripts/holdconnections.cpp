// holdconnections COUNT: opens COUNT connections on the loopback, both ends its own, so that the
// kernel's table of TCP sockets holds twice as many rows more. Prints "READY" once they are made
// and holds them until it is stopped; they are reset when it ends, so that none lingers after it.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An end that is reset when closed, however the program ends.
bool resetOnClose(int fd)
{
    const linger lin{1, 0};
    return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lin, sizeof lin) == 0;
}

int fail(const char *what)
{
    std::fprintf(stderr, "holdconnections: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const long count = argc == 2 ? std::atol(argv[1]) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: holdconnections COUNT\n");
        return 2;
    }
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t needed = rlim_t(2 * count + 16);
    if (files.rlim_cur < needed) {
        files.rlim_cur = needed;
        if (files.rlim_max < needed)
            files.rlim_max = needed;
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0)
            return fail("too few files allowed");
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return fail("cannot listen");
    for (long i = 0; i < count; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0 || !resetOnClose(client) ||
            ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return fail("cannot connect");
        const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (server < 0 || !resetOnClose(server))
            return fail("cannot accept");
    }
    std::printf("READY\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
