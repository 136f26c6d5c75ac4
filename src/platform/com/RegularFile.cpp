#include "RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a link";
    return "not a regular file";
}

int refuse(RegularFile::Standing standing, const std::string &text, RegularFile::Standing *out, std::string *why)
{
    if (out)
        *out = standing;
    if (why)
        *why = text;
    return -1;
}
} // namespace

int RegularFile::open(const char *path, Links links, Standing *standing, std::string *why)
{
    struct stat before = {};
    // Nothing but a regular file is opened: opening a device may act on it.
    if ((links == FollowLinks ? stat(path, &before) : lstat(path, &before)) != 0) {
        const int error = errno;
        return refuse(error == ENOENT || error == ENOTDIR ? Missing : Unreadable,
                      error == ENOENT || error == ENOTDIR ? std::string("missing") : std::strerror(error), standing,
                      why);
    }
    if (!S_ISREG(before.st_mode))
        return refuse(NotRegular, kindOf(before.st_mode), standing, why);
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == RefuseLinks ? O_NOFOLLOW : 0);
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // Replaced by a link meanwhile (O_NOFOLLOW), or gone.
        if (error == ELOOP)
            return refuse(NotRegular, "a link", standing, why);
        return refuse(error == ENOENT ? Missing : Unreadable, error == ENOENT ? "missing" : std::strerror(error),
                      standing, why);
    }
    struct stat after = {};
    if (fstat(fd, &after) != 0 || !S_ISREG(after.st_mode) || after.st_dev != before.st_dev ||
        after.st_ino != before.st_ino) {
        const mode_t mode = after.st_mode;
        ::close(fd);
        return refuse(NotRegular, S_ISREG(mode) ? "replaced while opened" : kindOf(mode), standing, why);
    }
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(Unreadable, std::strerror(error), standing, why);
    }
    if (standing)
        *standing = Regular;
    if (why)
        why->clear();
    return fd;
}

RegularFile::Standing RegularFile::examine(const char *path, Links links, std::string *why)
{
    Standing standing = Regular;
    const int fd = open(path, links, &standing, why);
    if (fd >= 0)
        ::close(fd);
    return standing;
}

bool RegularFile::read(const char *path, Links links, size_t maxBytes, std::string *out, Standing *standing,
                       std::string *why)
{
    out->clear();
    const int fd = open(path, links, standing, why);
    if (fd < 0)
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || out->size() + size_t(n) > maxBytes) {
            ok = false;
            if (why)
                *why = n < 0 ? std::strerror(errno) : "too large";
            break;
        }
        if (n == 0)
            break;
        out->append(buffer, size_t(n));
    }
    ::close(fd);
    if (!ok)
        out->clear();
    return ok;
}
