#include "AsideFolder.h"

#include "FileTrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The device of path's nearest existing folder; false when none can be examined.
bool volumeOf(const QString &path, dev_t *device)
{
    QString dir = QFileInfo(path).absoluteFilePath();
    struct stat st = {};
    while (stat(QFile::encodeName(dir).constData(), &st) != 0) {
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            return false;
        dir = up;
    }
    *device = st.st_dev;
    return true;
}

// Why the folder open as fd cannot be trusted to stay where it is: others may write the folder
// above it without the sticky bit (they could move it away and put theirs in its place).
QString movableBy(int fd, const QString &path)
{
    struct stat above = {};
    if (fstatat(fd, "..", &above, 0) != 0)
        return QStringLiteral("the folder above %1 cannot be read: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    if ((above.st_mode & 022) && !(above.st_mode & S_ISVTX))
        return QStringLiteral("others may move %1 away").arg(path);
    return QString();
}

} // namespace

QStringList AsideFolder::candidates()
{
    const uint user = FileTrust::userId();
    QStringList folders;
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(state))
        folders << QDir(state).filePath(QStringLiteral("brasko-held"));
    else if (QDir::isAbsolutePath(home) && QFileInfo(home).ownerId() == user)
        folders << QDir(home).filePath(QStringLiteral(".local/state/brasko-held"));
    folders << QStringLiteral("/var/tmp/brasko-held-%1").arg(user) << QStringLiteral("/tmp/brasko-held-%1").arg(user);
    return folders;
}

QString AsideFolder::choose(const QStringList &candidates, const QString &awayFrom, QStringList *refused)
{
    dev_t away = 0;
    const bool awayKnown = volumeOf(awayFrom, &away);
    for (const QString &candidate : candidates) {
        dev_t device = 0;
        if (!volumeOf(candidate, &device)) {
            refused->append(QStringLiteral("%1 cannot be examined").arg(candidate));
            continue;
        }
        if (awayKnown && device == away) {
            refused->append(QStringLiteral("%1 lies on the same volume as %2").arg(candidate, awayFrom));
            continue;
        }
        // The folders above it that are missing are made as the program makes its folders: his.
        QDir().mkpath(QFileInfo(candidate).absolutePath());
        QString why;
        const int fd = FileTrust::openOwnPrivateFolder(candidate, &why);
        if (fd >= 0) {
            why = movableBy(fd, candidate);
            ::close(fd);
            if (why.isEmpty())
                return candidate;
        }
        refused->append(why);
    }
    return QString();
}

QStringList AsideFolder::existing(const QStringList &candidates)
{
    QStringList folders;
    for (const QString &candidate : candidates) {
        if (!FileTrust::isOwnPrivateFolder(candidate))
            continue;
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st = {};
        const bool onlyHis = fstat(fd, &st) == 0 && st.st_uid == geteuid() && !(st.st_mode & 077);
        const bool stays = movableBy(fd, candidate).isEmpty();
        ::close(fd);
        if (onlyHis && stays)
            folders << candidate;
    }
    return folders;
}
