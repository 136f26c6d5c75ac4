#include "FileTrust.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const mode_t kOthersWrite = S_IWGRP | S_IWOTH;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

bool FileTrust::runningAsRoot()
{
    return geteuid() == 0;
}

uint FileTrust::userId()
{
    return uint(geteuid());
}

bool FileTrust::onlyRootMayChange(const QString &path, QString *reason)
{
    QString why;
    char resolved[PATH_MAX];
    struct stat st = {};
    if (!realpath(QFile::encodeName(path).constData(), resolved)) {
        why = QStringLiteral("%1 cannot be resolved: %2").arg(path, errorText(errno));
    } else if (lstat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = QStringLiteral("%1 is not a regular file").arg(QFile::decodeName(resolved));
    } else if (st.st_uid != 0) {
        why = QStringLiteral("%1 does not belong to root").arg(QFile::decodeName(resolved));
    } else if (st.st_mode & kOthersWrite) {
        why = QStringLiteral("others than root may write %1").arg(QFile::decodeName(resolved));
    } else {
        // The folders up to the root; the program's own folder gets no sticky-bit exception.
        QByteArray folder(resolved);
        bool own = true;
        while (why.isEmpty() && folder != "/") {
            const int slash = folder.lastIndexOf('/');
            folder = slash > 0 ? folder.left(slash) : QByteArray("/");
            const QString name = QFile::decodeName(folder);
            if (stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                why = QStringLiteral("folder %1 cannot be examined").arg(name);
            else if (st.st_uid != 0)
                why = QStringLiteral("folder %1 does not belong to root").arg(name);
            else if ((st.st_mode & kOthersWrite) && (own || !(st.st_mode & S_ISVTX)))
                why = QStringLiteral("others than root may write folder %1").arg(name);
            own = false;
        }
    }
    if (reason)
        *reason = why;
    return why.isEmpty();
}

bool FileTrust::isOwnPrivateFolder(const QString &path)
{
    struct stat st = {};
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && !(st.st_mode & kOthersWrite);
}

bool FileTrust::isSharedFolder(const QString &path)
{
    struct stat st = {};
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid != geteuid() || (st.st_mode & kOthersWrite);
}

bool FileTrust::makeOwnPrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!isOwnPrivateFolder(path))
        return false;
    return chmod(name.constData(), 0700) == 0;
}
