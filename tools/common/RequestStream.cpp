#include "RequestStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {
constexpr size_t kBufferSize = 64 * 1024;
} // namespace

RequestStream::RequestStream(int sock, SocketOwner::Endpoint peer, SocketOwner::Endpoint own, int wake,
                             std::chrono::milliseconds readWait, std::chrono::milliseconds writeWait)
    : m_sock(sock)
    , m_peer(std::move(peer))
    , m_own(std::move(own))
    , m_wake(wake)
    , m_readWait(readWait)
    , m_writeWait(writeWait)
    , m_buffer(kBufferSize)
{}

int RequestStream::wait(short events, long long ms) const
{
    for (;;) {
        pollfd fds[2] = {{m_sock, events, 0}, {m_wake, POLLIN, 0}};
        const int r = ::poll(fds, 2, int(std::clamp<long long>(ms, 0, 1 << 30)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || fds[1].revents != 0)
            return -1;
        return r == 0 ? 0 : 1;
    }
}

bool RequestStream::awaitRequest(std::chrono::milliseconds idle)
{
    return m_offset < m_size || wait(POLLIN, idle.count()) > 0;
}

void RequestStream::beginRequest(Clock::time_point deadline, long long headBytes)
{
    m_phase = Phase::Head;
    m_deadline = deadline;
    m_left = headBytes;
    m_noBody = false;
    m_failure = Failure::None;
}

void RequestStream::beginBody(long long bodyBytes, std::chrono::milliseconds extra)
{
    m_phase = Phase::Body;
    m_noBody = bodyBytes < 0;
    m_left = std::max(0LL, bodyBytes);
    m_deadline += extra;
}

void RequestStream::endRequest()
{
    m_phase = Phase::Idle;
}

ssize_t RequestStream::fill()
{
    for (;;) {
        const auto now = Clock::now();
        if (m_phase != Phase::Idle && now >= m_deadline) {
            m_failure = Failure::TimedOut;
            return -1;
        }
        const ssize_t n = ::recv(m_sock, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            m_offset = 0;
            m_size = size_t(n);
            return n;
        }
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        long long ms = m_readWait.count();
        if (m_phase != Phase::Idle)
            ms = std::min<long long>(
                ms, std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - now).count() + 1);
        const int ready = wait(POLLIN, ms);
        if (ready < 0)
            return -1;
        // Quiet for a whole read wait: the peer is gone, as the library's own reads end.
        if (ready == 0 && (m_phase == Phase::Idle || Clock::now() < m_deadline))
            return -1;
    }
}

ssize_t RequestStream::read(char *ptr, size_t size)
{
    if (m_failure != Failure::None)
        return -1;
    if (m_phase == Phase::Body && m_noBody)
        return 0;
    if (m_phase != Phase::Idle && m_left <= 0) {
        m_failure = m_phase == Phase::Head ? Failure::HeadTooLarge : Failure::BodyTooLarge;
        return -1;
    }
    if (m_offset == m_size) {
        const ssize_t got = fill();
        if (got <= 0)
            return got;
    }
    size_t n = std::min(size, m_size - m_offset);
    if (m_phase != Phase::Idle)
        n = size_t(std::min<long long>(n, m_left));
    std::memcpy(ptr, m_buffer.data() + m_offset, n);
    m_offset += n;
    if (m_phase != Phase::Idle)
        m_left -= (long long)n;
    return ssize_t(n);
}

ssize_t RequestStream::write(const char *ptr, size_t size)
{
    // The library's answer to a request cut short is replaced by answerFailure().
    if (m_failure != Failure::None)
        return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(m_sock, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            done += size_t(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || wait(POLLOUT, m_writeWait.count()) <= 0)
            return -1;
    }
    return ssize_t(size);
}

bool RequestStream::is_readable() const
{
    return m_offset < m_size || wait(POLLIN, m_readWait.count()) > 0;
}

bool RequestStream::is_writable() const
{
    return m_failure == Failure::None && wait(POLLOUT, m_writeWait.count()) > 0;
}

void RequestStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    ip = m_peer.address;
    port = m_peer.port;
}

void RequestStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    ip = m_own.address;
    port = m_own.port;
}

void RequestStream::answerFailure()
{
    const char *status = nullptr;
    const char *text = nullptr;
    switch (m_failure) {
    case Failure::None:
        return;
    case Failure::TimedOut:
        status = "408 Request Timeout";
        text = "the request took longer than this server waits for one\n";
        break;
    case Failure::HeadTooLarge:
        status = "431 Request Header Fields Too Large";
        text = "the request's head is larger than this server takes\n";
        break;
    case Failure::BodyTooLarge:
        status = "413 Payload Too Large";
        text = "the request's body is larger than this route takes\n";
        break;
    }
    const std::string answer = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                               std::to_string(std::strlen(text)) + "\r\nConnection: close\r\n\r\n" + text;
    // Never waits: a peer that does not read loses the answer, not the server's time.
    (void)::send(m_sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void RequestStream::linger(std::chrono::milliseconds most, long long bytes)
{
    ::shutdown(m_sock, SHUT_WR);
    const auto until = Clock::now() + most;
    while (bytes > 0) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || wait(POLLIN, left) <= 0)
            return;
        const ssize_t n =
            ::recv(m_sock, m_buffer.data(), size_t(std::min<long long>(bytes, (long long)m_buffer.size())), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return;
        bytes -= std::max<ssize_t>(n, 0);
    }
}
