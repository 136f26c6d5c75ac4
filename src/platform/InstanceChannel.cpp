#include "InstanceChannel.h"

#include "FileTrust.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// How long a start waits between two tries of a channel whose holder does not answer yet.
const int kRetryMs = 20;
// What a holder writes on each connection of this user's it took: it runs and heard the start.
const char kAnswer = 'B';

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The address of name in the folder open as folderFd, reached through the descriptor: what is
// bound or connected lies in the folder checked, whatever its path is by then, and a long path
// still fits the address.
bool socketAddress(int folderFd, const QString &name, sockaddr_un *address, socklen_t *length)
{
    *address = {};
    address->sun_family = AF_UNIX;
    const int written = std::snprintf(address->sun_path, sizeof address->sun_path, "/proc/self/fd/%d/%s", folderFd,
                                      name.toUtf8().constData());
    if (written <= 0 || size_t(written) >= sizeof address->sun_path)
        return false;
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(written) + 1);
    return true;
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

// The lock a holder keeps on "<name>.lock" for as long as it lives (an open-file lock: it goes
// with the holder's descriptor, whatever the process does with others of the same file).
struct flock wholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

bool takeLock(int lockFd)
{
    struct flock lock = wholeFile(F_WRLCK);
    return fcntl(lockFd, F_OFD_SETLK, &lock) == 0;
}

bool lockHeld(int lockFd)
{
    struct flock lock = wholeFile(F_WRLCK);
    return fcntl(lockFd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// One connection attempt: the connected socket with *state HeldByThisUser or HeldByOtherUser;
// else -1 with *state Free (nobody listens: worth another try while the lock is held),
// NotAnswering (a full queue) or Unavailable (*error).
int connectOnce(const sockaddr_un &address, socklen_t length, InstanceChannel::State *state, uint *holder,
                QString *error)
{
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
    if (failure == ECONNREFUSED || failure == ENOENT) {
        *state = InstanceChannel::Free;
    } else if (failure == EAGAIN || failure == EINPROGRESS || failure == EINTR) {
        *state = InstanceChannel::NotAnswering;
    } else {
        *state = InstanceChannel::Unavailable;
        *error = errorText(failure);
    }
    return -1;
}

// The holder's answer on the connection fd, waited for until the deadline (ms of waited): the
// kernel takes a connection for a holder that is stopped or hung, so only the answer tells a
// running one.
bool awaitAnswer(int fd, const QElapsedTimer &waited, int waitMs)
{
    for (;;) {
        pollfd in = {fd, POLLIN, 0};
        const int left = int(qMax<qint64>(0, waitMs - waited.elapsed()));
        const int ready = ::poll(&in, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char answer = 0;
        const ssize_t got = ::recv(fd, &answer, 1, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Closed unanswered: not a holder of ours that runs.
        return got == 1 && answer == kAnswer;
    }
}

// Connects to the channel in the folder open as folderFd while a holder keeps its lock (lockFd,
// -1 when it cannot be read), for up to waitMs. When nobody holds the lock: -1 with *state
// Free, the lock taken when takeFreeLock. Otherwise as connectOnce, NotAnswering once the wait
// is over.
int connectToHolder(int folderFd, int lockFd, bool takeFreeLock, const QString &name, int waitMs,
                    InstanceChannel::State *state, uint *holder, QString *error)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(folderFd, name, &address, &length)) {
        *state = InstanceChannel::Unavailable;
        *error = QStringLiteral("the channel's name is too long");
        return -1;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lockFd >= 0 && (takeFreeLock ? takeLock(lockFd) : !lockHeld(lockFd))) {
            *state = InstanceChannel::Free;
            return -1;
        }
        const int fd = connectOnce(address, length, state, holder, error);
        if (fd >= 0 && *state == InstanceChannel::HeldByThisUser && !awaitAnswer(fd, waited, waitMs)) {
            ::close(fd);
            *state = InstanceChannel::NotAnswering;
            return -1;
        }
        // Without its lock to tell, a socket nobody listens on is free.
        if (fd >= 0 || *state == InstanceChannel::Unavailable || (lockFd < 0 && *state == InstanceChannel::Free))
            return fd;
        if (waited.elapsed() >= waitMs) {
            *state = InstanceChannel::NotAnswering;
            return -1;
        }
        usleep(kRetryMs * 1000);
    }
}
// A folder that may hold this user's channel: his own, not a link, nobody else may write it;
// -1 when missing (*missing set) or not such a folder.
int openHolderFolder(const QString &folder, bool *missing)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st = {};
    *missing = fd < 0 && errno == ENOENT;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Looks for a live holder in every folder of this user's among folders, in their order: the
// state of the first found (the connection in *connection, the folder's index in *index) else
// Free; Unavailable when no folder is missing or his.
InstanceChannel::State findHolder(const QStringList &folders, const QString &name, int waitMs, uint *holder,
                                  QString *error, int *connection, int *index)
{
    InstanceChannel::State found = InstanceChannel::Unavailable;
    for (int i = 0; i < folders.size(); ++i) {
        bool missing = false;
        const int folderFd = openHolderFolder(folders.at(i), &missing);
        if (missing)
            found = InstanceChannel::Free;
        if (folderFd < 0)
            continue;
        found = InstanceChannel::Free;
        const int lockFd =
            openat(folderFd, (name + QStringLiteral(".lock")).toUtf8().constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        InstanceChannel::State state = InstanceChannel::Free;
        *connection = connectToHolder(folderFd, lockFd, false, name, waitMs, &state, holder, error);
        if (lockFd >= 0)
            ::close(lockFd);
        ::close(folderFd);
        if (state != InstanceChannel::Free) {
            if (index)
                *index = i;
            return state;
        }
    }
    return found;
}

// Why folder, open as folderFd, cannot keep the channel though it is his: others may write its
// parent without the sticky bit (they could move it away and put theirs in its place). Empty
// when it can.
QString parentRefusal(int folderFd, const QString &folder)
{
    struct stat st = {};
    if (fstatat(folderFd, "..", &st, 0) != 0)
        return QStringLiteral("the folder above %1 cannot be read: %2").arg(folder, errorText(errno));
    if ((st.st_mode & 022) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("others may move folder %1 away").arg(folder);
    return QString();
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
    return QStringLiteral("%1-%2").arg(base, QString::fromLatin1(hash.left(16)));
}

QString InstanceChannel::accountHome()
{
    const passwd *account = getpwuid(geteuid());
    return account && account->pw_dir ? QFile::decodeName(account->pw_dir) : QString();
}

InstanceChannel::State InstanceChannel::probe(const QStringList &folders, const QString &name, int waitMs,
                                              uint *holderUid)
{
    uint holder = 0;
    QString error;
    int fd = -1;
    const State state = findHolder(folders, name, waitMs, &holder, &error, &fd, nullptr);
    if (fd >= 0)
        ::close(fd);
    if (holderUid)
        *holderUid = holder;
    return state;
}

InstanceChannel::State InstanceChannel::claim(const QStringList &folders, const QString &name, int waitMs)
{
    close();
    m_error.clear();
    m_folder.clear();
    m_skipped.clear();
    // A holder of his in any of his folders is the one: a later folder may be in use since an
    // earlier one was not his at the time.
    int index = -1;
    const State found = findHolder(folders, name, waitMs, &m_holderUid, &m_error, &m_connection, &index);
    if (found == HeldByThisUser) {
        m_folder = folders.at(index);
        return found;
    }
    if (m_connection >= 0)
        ::close(m_connection);
    m_connection = -1;
    if (found != Free && found != Unavailable)
        return found;
    m_error.clear();
    for (const QString &folder : folders) {
        QString why;
        m_folderFd = FileTrust::openOwnPrivateFolder(folder, &why);
        if (m_folderFd >= 0 && (why = parentRefusal(m_folderFd, folder)).isEmpty()) {
            m_folder = folder;
            break;
        }
        if (m_folderFd >= 0)
            ::close(m_folderFd);
        m_folderFd = -1;
        m_skipped << why;
    }
    if (m_folderFd < 0) {
        m_error = m_skipped.isEmpty() ? QStringLiteral("no folder for the channel")
                                      : m_skipped.join(QStringLiteral("; "));
        return Unavailable;
    }
    m_name = name;
    const QByteArray lockName = (name + QStringLiteral(".lock")).toUtf8();
    m_lock = openat(m_folderFd, lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Not his, in his own folder (root's, say): it gives way to his own.
    if (m_lock < 0 && errno == EACCES && unlinkat(m_folderFd, lockName.constData(), 0) == 0)
        m_lock = openat(m_folderFd, lockName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lock < 0) {
        m_error = QStringLiteral("its lock cannot be opened: %1").arg(errorText(errno));
        close();
        return Unavailable;
    }
    State state = Free;
    const int fd = connectToHolder(m_folderFd, m_lock, true, name, waitMs, &state, &m_holderUid, &m_error);
    if (state == HeldByThisUser) {
        m_connection = fd;
        ::close(m_lock);
        m_lock = -1;
        return state;
    }
    if (fd >= 0)
        ::close(fd);
    if (state != Free) {
        close();
        return state;
    }
    // The lock is this object's: a socket still there was left by a holder that ended.
    const QByteArray socketName = name.toUtf8();
    if (unlinkat(m_folderFd, socketName.constData(), 0) != 0 && errno != ENOENT) {
        m_error = QStringLiteral("a leftover cannot be removed: %1").arg(errorText(errno));
        close();
        return Unavailable;
    }
    sockaddr_un address;
    socklen_t length = 0;
    socketAddress(m_folderFd, name, &address, &length);
    m_listener = newSocket();
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), length) != 0 ||
        ::listen(m_listener, SOMAXCONN) != 0) {
        m_error = errorText(errno);
        close();
        return Unavailable;
    }
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptWaiting(true); });
    return Listening;
}

void InstanceChannel::acceptWaiting(bool signal)
{
    while (m_listener >= 0) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        uint uid = 0;
        const bool own = peerUid(fd, &uid) && uid == uint(geteuid());
        // Only his starts hear that this one runs (a start that gave up no longer reads it).
        if (own)
            ::send(fd, &kAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        if (!own)
            continue;
        ++m_pending;
        // A receiver may close the channel.
        if (signal)
            emit newConnection();
    }
}

bool InstanceChannel::takePendingConnections()
{
    acceptWaiting(false);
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
    if (m_listener >= 0) {
        // Still under the lock: the name goes before anyone else may take it.
        unlinkat(m_folderFd, m_name.toUtf8().constData(), 0);
        ::close(m_listener);
    }
    m_listener = -1;
    for (int *fd : {&m_connection, &m_lock, &m_folderFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_pending = 0;
}
