// A misbehaving peer of the local servers, run as another account by the tests. It keeps
// `--count` connections to 127.0.0.1:PORT busy, opening a new one whenever the server ends one,
// until its standard input closes:
//   trickle   a request head, then one more header line every --every-ms (never finished)
//   connect   nothing sent at all
//   body      a request head (--method, --path, --header lines; --length N, else chunked), then
//             its body as fast as the server takes it, without end
// A connection the server ended is opened again 200 ms later. It prints "READY" once as many
// connections as --count have been made, and for every connection the server ends: "ENDED <status or 0> <ms
// since the first byte> <body bytes sent>". Every second it prints "OPEN <connections open for a
// second or more>".
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    int port = 0;
    std::string mode;
    int count = 1;
    int everyMs = 2000;
    std::string method = "POST";
    std::string path = "/";
    std::vector<std::string> headers;
    long long length = -1; // -1: chunked
};

struct Slot
{
    int fd = -1;
    Clock::time_point retryAt;
    bool connected = false;
    Clock::time_point firstByte;
    Clock::time_point nextLine;
    std::string pending; // bytes queued for the socket
    long long bodySent = 0;
    std::string answer;
};

long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

int openConnection(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string head(const Options &o)
{
    std::string h = (o.mode == "body" ? o.method : std::string("GET")) + " " + o.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const std::string &line : o.headers)
        h += line + "\r\n";
    if (o.mode != "body")
        return h; // never finished
    h += o.length >= 0 ? "Content-Length: " + std::to_string(o.length) + "\r\n" : "Transfer-Encoding: chunked\r\n";
    return h + "\r\n";
}

// More of the body: raw bytes up to the length, or one more chunk.
std::string moreBody(const Options &o, const Slot &s)
{
    static const std::string block(64 * 1024, 'x');
    if (o.length < 0) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", block.size());
        return size + block + "\r\n";
    }
    return block.substr(0, size_t(std::min<long long>(block.size(), o.length - s.bodySent)));
}

void end(Slot &s)
{
    // What the server answered before it ended the connection.
    char buf[4096];
    ssize_t n;
    while (s.answer.size() < 256 && (n = ::recv(s.fd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
        s.answer.append(buf, size_t(n));
    const int status = s.answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(s.answer.c_str() + 9) : 0;
    std::printf("ENDED %d %lld %lld\n", status, s.connected ? msSince(s.firstByte) : 0LL, s.bodySent);
    std::fflush(stdout);
    ::close(s.fd);
    s = Slot();
    s.retryAt = Clock::now() + std::chrono::milliseconds(200);
}

bool parse(int argc, char **argv, Options *o)
{
    if (argc < 3)
        return false;
    o->port = std::atoi(argv[1]);
    o->mode = argv[2];
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--count")
            o->count = std::atoi(v.c_str());
        else if (a == "--every-ms")
            o->everyMs = std::atoi(v.c_str());
        else if (a == "--method")
            o->method = v;
        else if (a == "--path")
            o->path = v;
        else if (a == "--header")
            o->headers.push_back(v);
        else if (a == "--length")
            o->length = std::atoll(v.c_str());
        else
            return false;
    }
    return o->port > 0 && (o->mode == "trickle" || o->mode == "connect" || o->mode == "body");
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: peer_flood PORT trickle|connect|body [--count N] [--every-ms MS] [--method M] "
                             "[--path P] [--header 'K: V']... [--length N]\n");
        return 2;
    }
    std::vector<Slot> slots(size_t(o.count));
    int made = 0;
    auto lastReport = Clock::now();
    for (;;) {
        std::vector<pollfd> fds;
        for (Slot &s : slots) {
            if (s.fd < 0 && Clock::now() >= s.retryAt)
                s.fd = openConnection(o.port);
            short events = s.fd < 0 ? 0 : POLLIN;
            if (!s.connected || !s.pending.empty() || (o.mode == "body" && s.answer.empty()))
                events |= POLLOUT;
            fds.push_back({s.fd, events, 0});
        }
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 100);
        if (fds.back().revents != 0)
            break; // the test is done
        for (size_t i = 0; i < slots.size(); ++i) {
            Slot &s = slots[i];
            const short got = fds[i].revents;
            if (s.fd < 0)
                continue;
            if (!s.connected && (got & (POLLOUT | POLLERR | POLLHUP))) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err != 0) {
                    end(s);
                    continue;
                }
                s.connected = true;
                if (++made == o.count) {
                    std::printf("READY\n");
                    std::fflush(stdout);
                }
                s.firstByte = Clock::now();
                s.nextLine = s.firstByte + std::chrono::milliseconds(o.everyMs);
                if (o.mode != "connect")
                    s.pending = head(o);
            }
            if (got & (POLLIN | POLLERR | POLLHUP)) {
                char buf[4096];
                const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
                if (n > 0 && s.answer.size() < 256)
                    s.answer.append(buf, size_t(n));
                if (n == 0 || (n < 0 && errno != EAGAIN)) {
                    end(s);
                    continue;
                }
            }
            if (!s.connected)
                continue;
            if (o.mode == "trickle" && s.pending.empty() && Clock::now() >= s.nextLine) {
                s.pending = "X-Line: " + std::to_string(msSince(s.firstByte)) + "\r\n";
                s.nextLine += std::chrono::milliseconds(o.everyMs);
            }
            if (o.mode == "body" && s.pending.empty() && s.answer.empty() && (o.length < 0 || s.bodySent < o.length)) {
                s.pending = moreBody(o, s);
                s.bodySent += o.length < 0 ? 64 * 1024 : (long long)s.pending.size();
            }
            if (!s.pending.empty()) {
                const ssize_t n = ::send(s.fd, s.pending.data(), s.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    s.pending.erase(0, size_t(n));
                else if (n < 0 && errno != EAGAIN) {
                    end(s);
                    continue;
                }
            }
        }
        if (msSince(lastReport) >= 1000) {
            lastReport = Clock::now();
            int open = 0;
            for (const Slot &s : slots)
                open += s.connected && msSince(s.firstByte) >= 1000 ? 1 : 0;
            std::printf("OPEN %d\n", open);
            std::fflush(stdout);
        }
    }
    return 0;
}
