#include "StallingHttpServer.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kPollMs = 20;
constexpr qint64 kChunk = 16 * 1024;
} // namespace

StallingHttpServer::StallingHttpServer(QByteArray file)
    : m_file(std::move(file))
{}

StallingHttpServer::~StallingHttpServer()
{
    m_stop = true;
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            threads.swap(m_threads);
        }
        if (threads.empty())
            break;
        for (std::thread &t : threads)
            t.join();
    }
}

void StallingHttpServer::stallOnceAt(qint64 offset, int ms)
{
    m_stallAt = offset;
    m_stallMs = ms;
}

void StallingHttpServer::goAwayAt(qint64 offset)
{
    m_goAwayAt = offset;
}

bool StallingHttpServer::start()
{
    return listenOn(0);
}

bool StallingHttpServer::comeBack()
{
    m_gone = false;
    return listenOn(m_port);
}

QString StallingHttpServer::url(const QString &name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
}

bool StallingHttpServer::listenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return false;
    }
    m_port = ntohs(addr.sin_port);
    m_listener = fd;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.emplace_back([this, fd] { acceptLoop(fd); });
    return true;
}

void StallingHttpServer::acceptLoop(int listener)
{
    while (!m_stop && m_listener == listener) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0 || m_listener != listener)
            continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads.emplace_back([this, fd] { serve(fd); });
    }
    ::close(listener);
}

// Stops listening at once: a connection attempt from now on is refused.
void StallingHttpServer::closeListener()
{
    const int fd = m_listener.exchange(-1);
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR); // the accept loop closes it
}

bool StallingHttpServer::pause(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !m_stop;
}

bool StallingHttpServer::sendAll(int fd, const char *data, qint64 size)
{
    while (size > 0 && !m_stop) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return size == 0;
}

void StallingHttpServer::serve(int fd)
{
    QByteArray request;
    while (!m_stop && !m_gone && !request.contains("\r\n\r\n") && request.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        request.append(buf, int(n));
    }
    const qint64 size = m_file.size();
    if (!m_gone && request.startsWith("GET ") && request.contains("\r\n\r\n")) {
        qint64 from = 0;
        qint64 to = size - 1;
        const QRegularExpressionMatch range = QRegularExpression(QStringLiteral("\\r\\nRange: *bytes=(\\d+)-(\\d*)"),
                                                                 QRegularExpression::CaseInsensitiveOption)
                                                  .match(QString::fromLatin1(request));
        QByteArray head;
        if (range.hasMatch()) {
            from = range.captured(1).toLongLong();
            if (!range.captured(2).isEmpty())
                to = qMin(to, range.captured(2).toLongLong());
            head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + '-' +
                   QByteArray::number(to) + '/' + QByteArray::number(size) + "\r\n";
        } else {
            head = "HTTP/1.1 200 OK\r\n";
        }
        if (from > to) {
            head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(size) + "\r\n";
            to = from - 1;
        }
        head += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(to + 1 - from) + "\r\n\r\n";
        bool ok = sendAll(fd, head.constData(), head.size());
        for (qint64 at = from; ok && at <= to;) {
            qint64 end = qMin(to + 1, at + kChunk);
            const bool stall = m_stallAt > at && m_stallAt <= end && !m_stallBegan.exchange(true);
            const bool goAway = m_goAwayAt > at && m_goAwayAt <= end && !m_goAwaySpent.exchange(true);
            if (stall || goAway)
                end = stall ? m_stallAt : m_goAwayAt;
            ok = sendAll(fd, m_file.constData() + at, end - at);
            at = end;
            if (ok && goAway) {
                m_gone = true;
                closeListener();
                break;
            }
            if (ok && stall) {
                ok = pause(m_stallMs);
                m_stallEnded = true;
            }
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}
