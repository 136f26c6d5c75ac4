#include "WriteFailure.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

namespace {

// What the disk of path's nearest existing folder reports.
struct Room
{
    bool known = false;
    bool readOnly = false;
    bool noFileEntries = false;
    qint64 bytesFree = -1;
};

Room roomOf(const QString &path)
{
    QString dir = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo(dir).isDir()) {
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            return Room();
        dir = up;
    }
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(dir).constData(), &fs) != 0)
        return Room();
    Room r;
    r.known = true;
    r.readOnly = fs.f_flag & ST_RDONLY;
    // A file system without a count of file entries reports none at all.
    r.noFileEntries = fs.f_files > 0 && fs.f_favail == 0;
    r.bytesFree = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    return r;
}

} // namespace

WriteFailure WriteFailure::of(int errorNumber, const QString &path, qint64 bytes)
{
    WriteFailure f;
    f.m_errorNumber = errorNumber;
    const QFileInfo info(path);
    f.m_folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    switch (errorNumber) {
    case EDQUOT:
        f.m_cause = Quota;
        return f;
    case EIO:
        f.m_cause = DiskError;
        return f;
    case EROFS:
    case EACCES:
    case EPERM:
        f.m_cause = ReadOnly;
        return f;
    default:
        break;
    }
    // The disk tells the rest: a folder that could not be made shows up later as a missing one.
    const Room room = roomOf(path);
    if (room.known && room.readOnly)
        f.m_cause = ReadOnly;
    else if (room.known && room.noFileEntries)
        f.m_cause = NoFileEntries;
    else if (errorNumber == ENOSPC || (room.known && room.bytesFree < qMax<qint64>(bytes, 1)))
        f.m_cause = NoRoom;
    else if (errorNumber == ENOENT)
        f.m_cause = FolderMissing;
    else
        f.m_cause = Other;
    return f;
}

QString WriteFailure::systemText() const
{
    return m_errorNumber ? QString::fromLocal8Bit(std::strerror(m_errorNumber)) : QString();
}

QString WriteFailure::logText() const
{
    switch (m_cause) {
    case None:
        return QString();
    case NoRoom:
        return QStringLiteral("no room left");
    case NoFileEntries:
        return QStringLiteral("no file entries left");
    case Quota:
        return QStringLiteral("disk quota used up");
    case ReadOnly:
        return QStringLiteral("not writable");
    case FolderMissing:
        return QStringLiteral("folder missing");
    case DiskError:
        return QStringLiteral("disk error");
    case Other:
        break;
    }
    const QString text = systemText();
    return text.isEmpty() ? QStringLiteral("write failed") : QStringLiteral("write failed: %1").arg(text);
}
