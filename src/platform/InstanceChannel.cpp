#include "InstanceChannel.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// How often a name taken by a socket that refuses connections is tried again.
const int kBindAttempts = 5;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The abstract address of name: a leading zero byte, then the name without a terminator.
socklen_t abstractAddress(const QString &name, sockaddr_un *address)
{
    const QByteArray bytes = name.toUtf8();
    *address = {};
    address->sun_family = AF_UNIX;
    const size_t length = qMin(size_t(bytes.size()), sizeof address->sun_path - 1);
    memcpy(address->sun_path + 1, bytes.constData(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

int newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

bool peerUid(int fd, uint *uid)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    *uid = uint(credentials.uid);
    return true;
}

// Connects to name: the connected socket with *state HeldByThisUser or HeldByOtherUser, else
// -1 with *state Free, NotAnswering (a full queue for waitMs) or Unavailable (*error).
int connectTo(const QString &name, int waitMs, InstanceChannel::State *state, uint *holder, QString *error)
{
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, &address);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int fd = newSocket();
        if (fd < 0) {
            *state = InstanceChannel::Unavailable;
            *error = errorText(errno);
            return -1;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
            if (!peerUid(fd, holder)) {
                *state = InstanceChannel::Unavailable;
                *error = QStringLiteral("the holder cannot be identified: %1").arg(errorText(errno));
                ::close(fd);
                return -1;
            }
            *state = *holder == uint(geteuid()) ? InstanceChannel::HeldByThisUser : InstanceChannel::HeldByOtherUser;
            return fd;
        }
        const int failure = errno;
        ::close(fd);
        if (failure == ECONNREFUSED) {
            *state = InstanceChannel::Free;
            return -1;
        }
        // A holder whose queue of connections is full.
        if (failure != EAGAIN && failure != EINPROGRESS && failure != EINTR) {
            *state = InstanceChannel::Unavailable;
            *error = errorText(failure);
            return -1;
        }
        if (waited.elapsed() >= waitMs) {
            *state = InstanceChannel::NotAnswering;
            return -1;
        }
        usleep(20 * 1000);
    }
}
} // namespace

InstanceChannel::InstanceChannel(QObject *parent)
    : QObject(parent)
{}

InstanceChannel::~InstanceChannel()
{
    close();
}

QString InstanceChannel::name(const QString &base, const QString &folder)
{
    const QFileInfo info(folder);
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("%1-%2-%3").arg(base).arg(uint(geteuid())).arg(QString::fromLatin1(hash.left(16)));
}

InstanceChannel::State InstanceChannel::probe(const QString &name, int waitMs, uint *holderUid)
{
    State state = Free;
    uint holder = 0;
    QString error;
    const int fd = connectTo(name, waitMs, &state, &holder, &error);
    if (fd >= 0)
        ::close(fd);
    if (holderUid)
        *holderUid = holder;
    return state;
}

InstanceChannel::State InstanceChannel::claim(const QString &name, int waitMs)
{
    close();
    m_error.clear();
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, &address);
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        State state = Free;
        const int fd = connectTo(name, waitMs, &state, &m_holderUid, &m_error);
        if (state == HeldByThisUser) {
            m_connection = fd;
            return state;
        }
        if (fd >= 0)
            ::close(fd);
        if (state != Free)
            return state;

        const int listener = newSocket();
        if (listener < 0) {
            m_error = errorText(errno);
            return Unavailable;
        }
        if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), length) == 0 &&
            ::listen(listener, SOMAXCONN) == 0) {
            m_listener = listener;
            m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &InstanceChannel::acceptWaiting);
            return Listening;
        }
        const int error = errno;
        ::close(listener);
        if (error != EADDRINUSE) {
            m_error = errorText(error);
            return Unavailable;
        }
        // Taken between the probe and the bind (another start), or by a socket that takes no
        // connections: ask again.
        usleep(50 * 1000);
    }
    m_error = QStringLiteral("the name is taken by a socket that takes no connections");
    return Unavailable;
}

void InstanceChannel::acceptWaiting()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        uint uid = 0;
        const bool own = peerUid(fd, &uid) && uid == uint(geteuid());
        ::close(fd);
        if (!own)
            continue;
        ++m_pending;
        emit newConnection();
        // A receiver may have closed the channel.
        if (m_listener < 0)
            return;
    }
}

bool InstanceChannel::takePendingConnections()
{
    const bool any = m_pending > 0;
    m_pending = 0;
    return any;
}

void InstanceChannel::close()
{
    // Possibly called by a receiver of newConnection, while the notifier delivers.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
    if (m_connection >= 0)
        ::close(m_connection);
    m_connection = -1;
    m_pending = 0;
}
