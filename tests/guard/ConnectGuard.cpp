// Preloaded into the tests (LD_PRELOAD): a connection to the addresses the program uses when
// it has no deployment.ini (the local services of scripts/run.sh on 127.0.0.1:18080 and
// :18090) is refused at once and noted in $BRASKO_CONNECT_GUARD_LOG, which the suite checks
// last (connect_guard_check). Nothing is bound, so services running there change nothing.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool guardedPort(in_port_t port)
{
    const unsigned p = ntohs(port);
    return p == 18080 || p == 18090;
}

bool loopbackV4(const in_addr &a)
{
    return (ntohl(a.s_addr) >> 24) == 127;
}

// Fills where with "host:port" when addr is a guarded address.
bool guarded(const sockaddr *addr, socklen_t len, char *where, size_t size)
{
    if (!addr)
        return false;
    char host[INET6_ADDRSTRLEN] = {};
    in_port_t port = 0;
    if (addr->sa_family == AF_INET && len >= socklen_t(sizeof(sockaddr_in))) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(addr);
        if (!loopbackV4(in->sin_addr) || !guardedPort(in->sin_port))
            return false;
        inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
        port = in->sin_port;
    } else if (addr->sa_family == AF_INET6 && len >= socklen_t(sizeof(sockaddr_in6))) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(addr);
        const bool loop = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) ||
                          (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127);
        if (!loop || !guardedPort(in6->sin6_port))
            return false;
        inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
        port = in6->sin6_port;
    } else {
        return false;
    }
    std::snprintf(where, size, "%s:%u", host, unsigned(ntohs(port)));
    return true;
}

void note(const char *where)
{
    char exe[512] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        std::strcpy(exe, "?");
    char line[1024];
    const int size =
        std::snprintf(line, sizeof line, "connect guard: %s (pid %d) connected to %s\n", exe, int(getpid()), where);
    if (size <= 0)
        return;
    const size_t length = size_t(size) < sizeof line ? size_t(size) : sizeof line - 1;
    if (write(STDERR_FILENO, line, length) < 0) {
        // Nothing to do: the log below is what counts.
    }
    const char *log = std::getenv("BRASKO_CONNECT_GUARD_LOG");
    if (!log || !*log)
        return;
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, line, length) < 0) {
        // As above.
    }
    close(fd);
}

} // namespace

extern "C" int connect(int fd, const sockaddr *addr, socklen_t len)
{
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const Connect real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    char where[INET6_ADDRSTRLEN + 8];
    if (guarded(addr, len, where, sizeof where)) {
        note(where);
        errno = ECONNREFUSED;
        return -1;
    }
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, addr, len);
}
