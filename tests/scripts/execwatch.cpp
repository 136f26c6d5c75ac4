// execwatch OUT: writes the command line of every program started on the machine from now on
// to OUT, one line each ("<pid> <session id> <arguments separated by spaces>"), read from /proc/<pid>/cmdline
// as any local account reads it, the moment the kernel reports the start. A process read in the
// middle of its next start is read again once that start is done; one that has ended before it
// was read is written by its name alone, "[name]". Prints "READY" once it listens; runs until it
// is stopped. Needs root (the kernel's process events).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <string>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

std::string commandLine(int pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < (1u << 20))
        text.append(buf, size_t(n));
    ::close(fd);
    for (char &c : text)
        if (c == '\0' || c == '\n')
            c = ' ';
    return text;
}

struct Status
{
    std::string name; // between the parentheses of /proc/<pid>/stat
    char state = 0;
    long session = -1; // -1 when the process is gone
};

Status status(int pid)
{
    Status status;
    FILE *stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat)
        return status;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[n] = '\0';
    // The name in parentheses may hold spaces: the fields follow its last ')'.
    const char *begin = std::strchr(text, '(');
    const char *end = std::strrchr(text, ')');
    long ppid = 0, pgrp = 0, sid = -1;
    if (!begin || !end || end < begin ||
        std::sscanf(end + 1, " %c %ld %ld %ld", &status.state, &ppid, &pgrp, &sid) != 4)
        return status;
    status.name.assign(begin + 1, end);
    status.session = sid;
    return status;
}

// What the process runs: its arguments, read again while it is between two programs (the
// kernel shows no arguments then), or its name alone once it has ended.
std::string startedProgram(int pid, const Status &now)
{
    Status current = now;
    std::string name = now.name;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const std::string arguments = commandLine(pid);
        if (!arguments.empty())
            return arguments;
        if (current.session < 0 || current.state == 'Z' || current.state == 'X')
            break;
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
        current = status(pid);
        if (!current.name.empty())
            name = current.name;
    }
    return name.empty() ? std::string() : "[" + name + "]";
}

bool listen(int sock)
{
    // A netlink header, the connector's message and its operation, one after the other.
    alignas(nlmsghdr) char request[NLMSG_SPACE(sizeof(cn_msg) + sizeof(proc_cn_mcast_op))] = {};
    auto *header = reinterpret_cast<nlmsghdr *>(request);
    header->nlmsg_len = NLMSG_LENGTH(sizeof(cn_msg) + sizeof(proc_cn_mcast_op));
    header->nlmsg_type = NLMSG_DONE;
    header->nlmsg_pid = ::getpid();
    auto *message = static_cast<cn_msg *>(NLMSG_DATA(header));
    message->id.idx = CN_IDX_PROC;
    message->id.val = CN_VAL_PROC;
    message->len = sizeof(proc_cn_mcast_op);
    const proc_cn_mcast_op op = PROC_CN_MCAST_LISTEN;
    std::memcpy(message->data, &op, sizeof op);
    return ::send(sock, request, header->nlmsg_len, 0) == ssize_t(header->nlmsg_len);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: execwatch OUT\n");
        return 2;
    }
    FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const int sock = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_CONNECTOR);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = CN_IDX_PROC;
    address.nl_pid = ::getpid();
    const int size = 8 << 20;
    if (sock < 0 || ::setsockopt(sock, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0 ||
        ::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || !listen(sock)) {
        std::perror("execwatch: process events");
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    alignas(nlmsghdr) char buf[8192];
    for (;;) {
        ssize_t n = ::recv(sock, buf, sizeof buf, 0);
        if (n < 0) {
            // Events lost while the machine was busy: say so, a reader must not trust silence.
            if (errno == ENOBUFS) {
                std::fprintf(out, "LOST events\n");
                std::fflush(out);
                continue;
            }
            if (errno == EINTR)
                continue;
            std::perror("execwatch: recv");
            return 1;
        }
        for (auto *header = reinterpret_cast<nlmsghdr *>(buf); NLMSG_OK(header, n);
             header = NLMSG_NEXT(header, n)) {
            const auto *message = static_cast<const cn_msg *>(NLMSG_DATA(header));
            const auto *event = reinterpret_cast<const proc_event *>(message->data);
            if (event->what != proc_event::PROC_EVENT_EXEC)
                continue;
            const int pid = event->event_data.exec.process_tgid;
            const Status now = status(pid);
            const std::string program = startedProgram(pid, now);
            std::fprintf(out, "%d %ld %s\n", pid, now.session, program.c_str());
            std::fflush(out);
        }
    }
}
