#include "CloudDayAllowance.h"

#include "DiskRoom.h"

qint64 CloudDayAllowance::reservedBytes(qint64 diskBytes)
{
    return qMin<qint64>(qint64(256) << 20, qMax<qint64>(diskBytes, 0) / 20);
}

qint64 CloudDayAllowance::reservedEntries(qint64 diskEntries)
{
    return qMin<qint64>(1000, qMax<qint64>(diskEntries, 0) / 20);
}

CloudDayAllowance::CloudDayAllowance(int maxFiles, qint64 maxBytes)
    : m_maxFiles(maxFiles)
    , m_maxBytes(maxBytes)
{}

CloudDayAllowance::Refusal CloudDayAllowance::admitFiles(int count) const
{
    return count <= m_maxFiles - m_files ? Fits : DayFiles;
}

CloudDayAllowance::Refusal CloudDayAllowance::admit(const QString &path, qint64 bytes, WriteFailure *disk) const
{
    if (admitFiles(1) != Fits)
        return DayFiles;
    if (bytes > m_maxBytes - m_bytes)
        return DayBytes;
    const DiskRoom room = DiskRoom::of(path);
    WriteFailure::Cause cause = WriteFailure::None;
    if (!room.known)
        cause = WriteFailure::FolderMissing;
    else if (room.readOnly)
        cause = WriteFailure::ReadOnly;
    // The file and, while it is written, its temporary beside it.
    else if (room.entriesTotal > 0 && room.entriesFree - 1 < reservedEntries(room.entriesTotal))
        cause = WriteFailure::NoFileEntries;
    else if (room.bytesFree - room.blocksOf(bytes) < reservedBytes(room.bytesTotal))
        cause = WriteFailure::NoRoom;
    if (cause == WriteFailure::None)
        return Fits;
    if (disk)
        *disk = WriteFailure::because(cause, path);
    return Disk;
}

void CloudDayAllowance::take(qint64 bytes)
{
    ++m_files;
    m_bytes += bytes;
}
