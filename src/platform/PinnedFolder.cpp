#include "PinnedFolder.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// fsync answers of a volume that has nothing to sync or cannot.
bool syncNotSupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

bool isLinkAt(int dirFd, const QByteArray &name)
{
    struct stat st = {};
    return fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

PinnedFolder::PinnedFolder(int fd, const QString &path)
    : m_fd(fd)
    , m_path(path)
{}

PinnedFolder::PinnedFolder(PinnedFolder &&other) noexcept
    : m_fd(other.m_fd)
    , m_path(std::move(other.m_path))
    , m_error(other.m_error)
    , m_link(other.m_link)
    , m_lastError(other.m_lastError)
    , m_notKept(other.m_notKept)
{
    other.m_fd = -1;
}

PinnedFolder &PinnedFolder::operator=(PinnedFolder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_error = other.m_error;
        m_link = other.m_link;
        m_lastError = other.m_lastError;
        m_notKept = other.m_notKept;
        other.m_fd = -1;
    }
    return *this;
}

PinnedFolder::~PinnedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

PinnedFolder PinnedFolder::failed(const QString &path, int error, bool link)
{
    PinnedFolder f;
    f.m_path = path;
    f.m_error = error;
    f.m_link = link;
    return f;
}

bool PinnedFolder::fail(int error) const
{
    m_lastError = error;
    return false;
}

bool PinnedFolder::outOfRoom() const
{
    const int e = error();
    return e == ENOSPC || e == EDQUOT;
}

void PinnedFolder::checkMode(int fd, int mode, bool set) const
{
    struct stat st = {};
    if (!set || fstat(fd, &st) != 0 || int(st.st_mode & 07777) != mode)
        m_notKept |= ModeNotKept;
}

bool PinnedFolder::synced(int fd, int *error) const
{
    if (fsync(fd) == 0)
        return true;
    *error = errno;
    if (!syncNotSupported(*error))
        return false;
    m_notKept |= SyncNotKept;
    return true;
}

bool PinnedFolder::isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(QChar(0));
}

PinnedFolder PinnedFolder::open(const QString &path)
{
    if (path.isEmpty())
        return failed(path, ENOENT, false);
    const QByteArray name = encoded(path);
    const int fd = ::open(name.constData(), kFolderFlags);
    if (fd < 0) {
        const int error = errno;
        return failed(path, error, isLinkAt(AT_FDCWD, name));
    }
    return PinnedFolder(fd, path);
}

PinnedFolder PinnedFolder::folder(const QString &name, bool make, bool forAll) const
{
    const QString path = m_path + QLatin1Char('/') + name;
    if (m_fd < 0)
        return failed(path, EBADF, false);
    if (!isPlainName(name))
        return failed(path, EINVAL, false);
    const QByteArray n = encoded(name);
    int fd = openat(m_fd, n.constData(), kFolderFlags);
    bool made = false;
    if (fd < 0 && errno == ENOENT && make) {
        if (mkdirat(m_fd, n.constData(), 0777) != 0 && errno != EEXIST)
            return failed(path, errno, false);
        // The new folder's entry goes to the volume with its parent.
        int error = 0;
        if (!synced(m_fd, &error))
            return failed(path, error, false);
        fd = openat(m_fd, n.constData(), kFolderFlags);
        made = true;
    }
    if (fd < 0) {
        const int error = errno;
        return failed(path, error, isLinkAt(m_fd, n));
    }
    PinnedFolder out(fd, path);
    out.m_notKept = m_notKept;
    // A mode the volume does not keep is no reason to stop.
    if (made && forAll)
        out.checkMode(fd, 0755, fchmod(fd, 0755) == 0);
    return out;
}

PinnedFolder PinnedFolder::walk(const QString &relativePath, bool make, bool forAll) const
{
    if (m_fd < 0)
        return failed(m_path, EBADF, false);
    const int fd = openat(m_fd, ".", kFolderFlags);
    if (fd < 0)
        return failed(m_path, errno, false);
    PinnedFolder at(fd, m_path);
    const QStringList names = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    at.m_notKept = m_notKept;
    for (const QString &name : names) {
        at = at.folder(name, make, forAll);
        if (!at.isValid())
            break;
    }
    return at;
}

bool PinnedFolder::createFile(const QString &name, QFile &file, bool forAll) const
{
    if (m_fd < 0)
        return fail(EBADF);
    if (!isPlainName(name))
        return fail(EINVAL);
    const QByteArray n = encoded(name);
    if (unlinkat(m_fd, n.constData(), 0) != 0 && errno != ENOENT)
        return fail(errno);
    // Exclusive: whatever stands at the name now (a link put there meanwhile) is not opened.
    const int fd = openat(m_fd, n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno);
    if (forAll)
        checkMode(fd, 0644, fchmod(fd, 0644) == 0);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        unlinkat(m_fd, n.constData(), 0);
        return fail(EIO);
    }
    return true;
}

bool PinnedFolder::rename(const QString &from, const QString &to) const
{
    if (m_fd < 0)
        return fail(EBADF);
    if (!isPlainName(from) || !isPlainName(to))
        return fail(EINVAL);
    if (renameat(m_fd, encoded(from).constData(), m_fd, encoded(to).constData()) != 0)
        return fail(errno);
    return true;
}

bool PinnedFolder::removeFile(const QString &name) const
{
    if (m_fd < 0)
        return fail(EBADF);
    if (!isPlainName(name))
        return fail(EINVAL);
    if (unlinkat(m_fd, encoded(name).constData(), 0) != 0)
        return fail(errno);
    return true;
}

QStringList PinnedFolder::fileNames() const
{
    QStringList out;
    if (m_fd < 0)
        return out;
    // A descriptor of its own: the listing's position is not shared with this one.
    const int fd = openat(m_fd, ".", kFolderFlags);
    if (fd < 0)
        return out;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return out;
    }
    while (const dirent *e = readdir(dir)) {
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st = {};
            regular = fstatat(m_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            out << QFile::decodeName(e->d_name);
    }
    closedir(dir);
    return out;
}

qint64 PinnedFolder::fileSize(const QString &name) const
{
    struct stat st = {};
    if (m_fd < 0 || !isPlainName(name) || fstatat(m_fd, encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return -1;
    return qint64(st.st_size);
}

bool PinnedFolder::sync() const
{
    if (m_fd < 0)
        return fail(EBADF);
    int error = 0;
    return synced(m_fd, &error) || fail(error);
}

bool PinnedFolder::syncFile(QFileDevice &file) const
{
    if (!file.flush())
        return fail(file.error() == QFileDevice::ResourceError ? ENOSPC : EIO);
    if (file.handle() < 0)
        return fail(EBADF);
    int error = 0;
    return synced(file.handle(), &error) || fail(error);
}

qint64 PinnedFolder::freeBytes() const
{
    struct statvfs st = {};
    if (m_fd < 0 || fstatvfs(m_fd, &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}
