#include "WriteFailure.h"

#include "DiskRoom.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

WriteFailure WriteFailure::of(int errorNumber, const QString &path, qint64 bytes)
{
    WriteFailure f = because(None, path);
    f.m_errorNumber = errorNumber;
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
    const DiskRoom room = DiskRoom::of(path);
    if (room.known && room.readOnly)
        f.m_cause = ReadOnly;
    else if (room.known && room.noFileEntries())
        f.m_cause = NoFileEntries;
    else if (errorNumber == ENOSPC || (room.known && room.bytesFree < qMax<qint64>(bytes, 1)))
        f.m_cause = NoRoom;
    else if (errorNumber == ENOENT)
        f.m_cause = FolderMissing;
    else
        f.m_cause = Other;
    return f;
}

WriteFailure WriteFailure::because(Cause cause, const QString &path)
{
    WriteFailure f;
    f.m_cause = cause;
    const QFileInfo info(path);
    f.m_folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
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
