#include "ProcessWatch.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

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

ProcessWatch::ProcessWatch(std::string name)
    : m_name(std::move(name))
{}

bool ProcessWatch::add(long long pid, std::string *error)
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

void ProcessWatch::start()
{
    std::thread([this] { loop(); }).detach();
}

void ProcessWatch::loop()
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
