#include "FileTrust.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
const mode_t kOthersWrite = S_IWGRP | S_IWOTH;
// How deep the devices under a device (an encrypted or mapped one) are followed.
const int kDeviceDepth = 4;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct MountEntry
{
    QByteArray device; // "<major>:<minor>"
    QByteArray point;
    QList<QByteArray> options;
};

// A field of the mount table with its octal escapes ("\040" for a blank) undone.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        bool octal = false;
        const int code = field.at(i) == '\\' ? field.mid(i + 1, 3).toInt(&octal, 8) : 0;
        if (octal && i + 3 < field.size() && code > 0 && code < 256) {
            out += char(code);
            i += 3;
        } else {
            out += field.at(i);
        }
    }
    return out;
}

bool readMountTable(const QString &table, QList<MountEntry> *entries)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // id, parent, device, root, mount point, its options, optional fields, "-", type,
        // source, filesystem options.
        const QList<QByteArray> fields = line.split(' ');
        const int separator = fields.indexOf("-");
        if (separator < 6)
            continue;
        entries->append({fields.at(2), unescaped(fields.at(4)), fields.at(5).split(',')});
    }
    return true;
}

bool holds(const QByteArray &point, const QByteArray &path)
{
    return point == "/" || path == point || path.startsWith(point + '/');
}

// The mount path lies on: of the mounts of its device, the deepest that holds it (the last of
// equals: a later mount covers an earlier one); when its device is listed nowhere (as a
// subvolume's), the deepest of all.
const MountEntry *mountOf(const QList<MountEntry> &entries, const QByteArray &path, const QByteArray &device)
{
    for (bool byDevice : {true, false}) {
        const MountEntry *found = nullptr;
        for (const MountEntry &entry : entries) {
            if ((!byDevice || entry.device == device) && holds(entry.point, path) &&
                (!found || entry.point.size() >= found->point.size()))
                found = &entry;
        }
        if (found)
            return found;
    }
    return nullptr;
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64).trimmed() : QByteArray();
}

// What makes the block device in folder (its /sys folder) one a user brings; empty when
// nothing does. A partition is judged by its disk too, a mapped device by those below it.
QString userDevice(const QString &folder, int depth)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return QString(); // no block device: a memory, network or overlay filesystem
    const QString real = info.canonicalFilePath();
    if (QFileInfo(folder + QStringLiteral("/loop")).isDir())
        return QStringLiteral("a loop device");
    const bool partition = QFileInfo::exists(folder + QStringLiteral("/partition"));
    const QString disk = partition ? QFileInfo(real).path() : real;
    if (readSmallFile(disk + QStringLiteral("/removable")) == "1")
        return QStringLiteral("a removable device");
    if (real.contains(QLatin1String("/usb")))
        return QStringLiteral("a USB device");
    if (depth < kDeviceDepth) {
        const QDir slaves(folder + QStringLiteral("/slaves"));
        for (const QString &below : slaves.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
            const QString kind = userDevice(slaves.filePath(below), depth + 1);
            if (!kind.isEmpty())
                return kind;
        }
    }
    return QString();
}
} // namespace

FileTrust::Mounts::Mounts()
    : table(QStringLiteral("/proc/self/mountinfo"))
    , blockDevices(QStringLiteral("/sys/dev/block"))
{}

bool FileTrust::runningAsRoot()
{
    return geteuid() == 0;
}

uint FileTrust::userId()
{
    return uint(geteuid());
}

bool FileTrust::onlyRootMayChange(const QString &path, QString *reason, const Mounts &mounts)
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
    if (why.isEmpty())
        onUserFilesystem(path, mounts, &why);
    if (reason)
        *reason = why;
    return why.isEmpty();
}

bool FileTrust::onUserFilesystem(const QString &path, const Mounts &mounts, QString *reason)
{
    QString why;
    struct stat st = {};
    QList<MountEntry> entries;
    const MountEntry *mount = nullptr;
    const QByteArray name = QFile::encodeName(path);
    QByteArray device;
    if (lstat(name.constData(), &st) != 0) {
        why = QStringLiteral("%1 cannot be examined: %2").arg(path, errorText(errno));
    } else if (!readMountTable(mounts.table, &entries)) {
        why = QStringLiteral("the mount of %1 cannot be told: %2 cannot be read").arg(path, mounts.table);
    } else {
        device = QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
        mount = mountOf(entries, name, device);
        if (!mount)
            why = QStringLiteral("the mount of %1 cannot be told: it is not in %2").arg(path, mounts.table);
        else if (mount->options.contains("nosuid"))
            why = QStringLiteral("%1 lies on a filesystem mounted nosuid").arg(path);
        else if (mount->options.contains("nodev"))
            why = QStringLiteral("%1 lies on a filesystem mounted nodev").arg(path);
    }
    // The file's own device, and the one its mount names (the same but for a subvolume).
    for (const QByteArray &dev : {device, mount ? mount->device : QByteArray()}) {
        if (!why.isEmpty() || dev.isEmpty())
            break;
        const QString kind = userDevice(mounts.blockDevices + QLatin1Char('/') + QString::fromLatin1(dev), 0);
        if (!kind.isEmpty())
            why = QStringLiteral("%1 lies on %2").arg(path, kind);
    }
    if (reason)
        *reason = why;
    return !why.isEmpty();
}

bool FileTrust::isOwnPrivateFolder(const QString &path)
{
    struct stat st = {};
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && !(st.st_mode & kOthersWrite);
}

bool FileTrust::onlyUserMayChange(const QString &path, QString *reason)
{
    QString why;
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path) {
        why = QStringLiteral("%1 is not a plain absolute path").arg(path);
    } else {
        // The folder first, then those above it, each as it stands (links not followed).
        QByteArray name = QFile::encodeName(path);
        for (bool own = true; why.isEmpty(); own = false) {
            const QString shown = QFile::decodeName(name);
            struct stat st = {};
            if (lstat(name.constData(), &st) != 0)
                why = QStringLiteral("folder %1 cannot be examined: %2").arg(shown, errorText(errno));
            else if (S_ISLNK(st.st_mode))
                why = QStringLiteral("%1 is a link").arg(shown);
            else if (!S_ISDIR(st.st_mode))
                why = QStringLiteral("%1 is not a folder").arg(shown);
            else if (own && st.st_uid != geteuid())
                why = QStringLiteral("folder %1 belongs to another user").arg(shown);
            else if (!own && st.st_uid != geteuid() && st.st_uid != 0)
                why = QStringLiteral("folder %1 above it belongs to another user").arg(shown);
            else if (own && (st.st_mode & kOthersWrite))
                why = QStringLiteral("others may write folder %1").arg(shown);
            else if (!own && (st.st_mode & kOthersWrite) && !(st.st_mode & S_ISVTX))
                why = QStringLiteral("others may write folder %1 above it").arg(shown);
            if (name == "/")
                break;
            const int slash = name.lastIndexOf('/');
            name = slash > 0 ? name.left(slash) : QByteArray("/");
        }
    }
    if (reason)
        *reason = why;
    return why.isEmpty();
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
    QString reason;
    const int fd = openOwnPrivateFolder(path, &reason);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

int FileTrust::openOwnPrivateFolder(const QString &path, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)) {
        *reason = QStringLiteral("folder %1 cannot be made: %2").arg(path, errorText(errno));
        return -1;
    }
    const int fd = open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *reason = errno == ELOOP || errno == ENOTDIR
                      ? QStringLiteral("%1 is not a folder").arg(path)
                      : QStringLiteral("folder %1 cannot be opened: %2").arg(path, errorText(errno));
        return -1;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid())
        *reason = QStringLiteral("folder %1 does not belong to this user").arg(path);
    // A folder of his that others may enter (made so by hand or an older run) becomes his alone.
    else if ((st.st_mode & 077) && (fchmod(fd, 0700) != 0 || fstat(fd, &st) != 0 || (st.st_mode & 077)))
        *reason = QStringLiteral("others may enter folder %1 and it cannot be made private").arg(path);
    else
        return fd;
    close(fd);
    return -1;
}

namespace {
RegularFile::Links linksRule(FileTrust::Links links)
{
    return links == FileTrust::FollowLinks ? RegularFile::FollowLinks : RegularFile::RefuseLinks;
}

} // namespace

FileTrust::Standing FileTrust::examine(const QString &path, Links links, QString *why)
{
    qint64 bytes = 0;
    return examine(path, links, why, &bytes);
}

FileTrust::Standing FileTrust::examine(const QString &path, Links links, QString *why, qint64 *bytes)
{
    std::string text;
    RegularFile::Standing standing = RegularFile::Regular;
    const int fd = RegularFile::open(QFile::encodeName(path).constData(), linksRule(links), &standing, &text);
    struct stat st = {};
    *bytes = fd >= 0 && fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    if (fd >= 0)
        close(fd);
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

int FileTrust::linkCount(const QFile &file)
{
    struct stat st = {};
    if (file.handle() < 0 || ::fstat(file.handle(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_nlink);
}
