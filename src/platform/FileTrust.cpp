#include "FileTrust.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path || path == QLatin1String("/")) {
        why = QStringLiteral("%1 is not a plain absolute path").arg(path);
    } else {
        // Every name on the way as it stands, links not followed: nobody but root may change what
        // the path names, so the file that runs is the file checked here.
        const QByteArray file = QFile::encodeName(path);
        QList<QByteArray> names{QByteArray("/")};
        for (int slash = file.indexOf('/', 1); slash > 0; slash = file.indexOf('/', slash + 1))
            names << file.left(slash);
        names << file;
        // The file first, then its folders upwards.
        for (int i = names.size() - 1; why.isEmpty() && i >= 0; --i) {
            const QString name = QFile::decodeName(names.at(i));
            const bool isFile = i == names.size() - 1;
            // The program's own folder gets no sticky-bit exception.
            const bool own = i == names.size() - 2;
            struct stat st = {};
            if (lstat(names.at(i).constData(), &st) != 0)
                why = isFile ? QStringLiteral("%1 cannot be examined: %2").arg(name, errorText(errno))
                             : QStringLiteral("folder %1 cannot be examined").arg(name);
            else if (S_ISLNK(st.st_mode))
                why = QStringLiteral("%1 is a link").arg(name);
            else if (isFile && !S_ISREG(st.st_mode))
                why = QStringLiteral("%1 is not a regular file").arg(name);
            else if (!isFile && !S_ISDIR(st.st_mode))
                why = QStringLiteral("folder %1 cannot be examined").arg(name);
            else if (st.st_uid != 0)
                why = isFile ? QStringLiteral("%1 does not belong to root").arg(name)
                             : QStringLiteral("folder %1 does not belong to root").arg(name);
            else if ((st.st_mode & kOthersWrite) && (isFile || own || !(st.st_mode & S_ISVTX)))
                why = isFile ? QStringLiteral("others than root may write %1").arg(name)
                             : QStringLiteral("others than root may write folder %1").arg(name);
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

namespace {
RegularFile::Links linksRule(FileTrust::Links links)
{
    return links == FileTrust::FollowLinks ? RegularFile::FollowLinks : RegularFile::RefuseLinks;
}

} // namespace

FileTrust::Standing FileTrust::examine(const QString &path, Links links, QString *why)
{
    std::string text;
    const RegularFile::Standing standing =
        RegularFile::examine(QFile::encodeName(path).constData(), linksRule(links), &text);
    if (why)
        *why = QString::fromStdString(text);
    switch (standing) {
    case RegularFile::Regular:
        return Regular;
    case RegularFile::Missing:
        return Missing;
    case RegularFile::NotRegular:
        return NotRegular;
    case RegularFile::Unreadable:
        break;
    }
    return Unreadable;
}

bool FileTrust::openRegularFile(QFile &file, Links links, QString *why, QIODevice::OpenMode mode)
{
    std::string text;
    const int fd = RegularFile::open(QFile::encodeName(file.fileName()).constData(), linksRule(links), nullptr, &text);
    if (fd >= 0 && !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        text = file.errorString().toStdString();
        close(fd);
    }
    if (why)
        *why = QString::fromStdString(text);
    return file.isOpen();
}

bool FileTrust::isRegularFile(const QString &path, Links links, QString *why)
{
    return examine(path, links, why) == Regular;
}
