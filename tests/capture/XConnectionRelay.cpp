#include "XConnectionRelay.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const int kFirstDisplay = 150;
const int kLastDisplay = 199;

QString lockFile(int display)
{
    return QStringLiteral("/tmp/.X%1-lock").arg(display);
}

QString socketFile(int display)
{
    return QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
}

bool fillAddress(sockaddr_un *address, int display)
{
    memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    const QByteArray path = socketFile(display).toLocal8Bit();
    if (size_t(path.size()) >= sizeof(address->sun_path))
        return false;
    memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

XConnectionRelay::~XConnectionRelay()
{
    end();
}

bool XConnectionRelay::start(int serverDisplay, qint64 serverPid)
{
    end();
    m_serverDisplay = serverDisplay;
    m_serverPid = serverPid;
    for (int n = kFirstDisplay; n <= kLastDisplay && m_display < 0; ++n) {
        // The lock file as an X server writes it, so that no server starts on this display.
        const QByteArray lock = lockFile(n).toLocal8Bit();
        const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0444);
        if (fd < 0)
            continue;
        char pid[16];
        const int length = snprintf(pid, sizeof(pid), "%10ld\n", long(getpid()));
        const bool written = write(fd, pid, size_t(length)) == length;
        ::close(fd);
        sockaddr_un address;
        const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (!written || !fillAddress(&address, n) || listening < 0 ||
            bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
            listen(listening, 8) != 0) {
            if (listening >= 0)
                ::close(listening);
            unlink(lock.constData());
            continue;
        }
        m_listen = listening;
        m_display = n;
    }
    if (m_display < 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        end();
        return false;
    }
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void XConnectionRelay::end()
{
    if (m_thread.joinable()) {
        m_stop = true;
        const char c = 0;
        if (write(m_wake[1], &c, 1) < 0)
            perror("XConnectionRelay wake");
        m_thread.join();
    }
    if (m_resumeAtMs >= 0 && m_serverPid > 0)
        kill(pid_t(m_serverPid), SIGCONT);
    m_resumeAtMs = -1;
    for (Pair &pair : m_pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
    m_pairs.clear();
    for (int &fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
    }
    if (m_display >= 0) {
        QFile::remove(socketFile(m_display));
        QFile::remove(lockFile(m_display));
        m_display = -1;
    }
}

void XConnectionRelay::arm(std::function<void()> between, Hold hold, int holdMs)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_between = std::move(between);
    m_hold = hold;
    m_holdMs = holdMs;
    m_requestsPassedMs = -1;
    m_heldBytes = 0;
    m_phase = AwaitAnswer;
}

bool XConnectionRelay::writeAll(int fd, const char *data, long size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool XConnectionRelay::connectPair(int client)
{
    sockaddr_un address;
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 || !fillAddress(&address, m_serverDisplay) ||
        ::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        if (server >= 0)
            ::close(server);
        return false;
    }
    Pair pair;
    pair.client = client;
    pair.server = server;
    m_pairs.push_back(pair);
    return true;
}

void XConnectionRelay::passRequests(Pair *pair, const char *data, long size, qint64 now)
{
    std::unique_lock<std::mutex> locker(m_lock);
    if (m_phase == AwaitRequests) {
        m_phase = Done;
        m_requestsPassedMs = now;
        if (m_hold == StopServer && m_serverPid > 0 && kill(pid_t(m_serverPid), SIGSTOP) == 0)
            m_resumeAtMs = now + m_holdMs;
        else if (m_hold == HoldAnswers)
            m_releaseAtMs = now + m_holdMs;
    }
    locker.unlock();
    writeAll(pair->server, data, size);
}

void XConnectionRelay::passAnswers(Pair *pair, const char *data, long size, qint64 now)
{
    if (m_releaseAtMs >= 0 && now < m_releaseAtMs) {
        pair->held.insert(pair->held.end(), data, data + size);
        m_heldBytes += size;
        return;
    }
    writeAll(pair->client, data, size);
    std::function<void()> between;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_phase != AwaitAnswer)
            return;
        m_phase = AwaitRequests;
        between = m_between;
    }
    if (between)
        between();
}

void XConnectionRelay::releaseDue(qint64 now, bool all)
{
    if (m_resumeAtMs >= 0 && (all || now >= m_resumeAtMs)) {
        kill(pid_t(m_serverPid), SIGCONT);
        m_resumeAtMs = -1;
    }
    if (m_releaseAtMs >= 0 && (all || now >= m_releaseAtMs)) {
        m_releaseAtMs = -1;
        for (Pair &pair : m_pairs) {
            writeAll(pair.client, pair.held.data(), long(pair.held.size()));
            pair.held.clear();
        }
    }
}

void XConnectionRelay::run()
{
    std::vector<char> buffer(1 << 16);
    while (!m_stop) {
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listen, POLLIN, 0});
        for (const Pair &pair : m_pairs) {
            fds.push_back({pair.client, POLLIN, 0});
            fds.push_back({pair.server, POLLIN, 0});
        }
        int timeout = 50;
        const qint64 due = qMax(m_releaseAtMs, m_resumeAtMs);
        if (due >= 0)
            timeout = int(qBound<qint64>(0, due - nowMs(), 50));
        if (poll(fds.data(), nfds_t(fds.size()), timeout) < 0 && errno != EINTR)
            break;
        releaseDue(nowMs(), false);
        if (fds[1].revents & POLLIN) {
            const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && !connectPair(client))
                ::close(client);
        }
        std::vector<size_t> closed;
        // Pairs accepted just now come after the polled ones.
        const size_t polled = (fds.size() - 2) / 2;
        for (size_t p = 0; p < polled; ++p) {
            Pair &pair = m_pairs[p];
            const size_t i = 2 + 2 * p;
            bool gone = false;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = read(pair.client, buffer.data(), buffer.size());
                if (n > 0)
                    passRequests(&pair, buffer.data(), n, nowMs());
                gone = n == 0 || (n < 0 && errno != EINTR);
            }
            if (!gone && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = read(pair.server, buffer.data(), buffer.size());
                if (n > 0)
                    passAnswers(&pair, buffer.data(), n, nowMs());
                gone = n == 0 || (n < 0 && errno != EINTR);
            }
            if (gone)
                closed.push_back(p);
        }
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            ::close(m_pairs[*it].client);
            ::close(m_pairs[*it].server);
            m_pairs.erase(m_pairs.begin() + long(*it));
        }
    }
    releaseDue(nowMs(), true);
}
