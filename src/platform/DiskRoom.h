#pragma once

#include <QString>
#include <QtGlobal>

// What the disk of a path (its nearest existing folder) has left for this user: bytes and file
// entries, and whether it can be written at all.
class DiskRoom
{
public:
    static DiskRoom of(const QString &path);

    // False when no folder on the way exists or the disk cannot be asked; the rest is unknown then.
    bool known = false;
    bool readOnly = false;
    qint64 bytesFree = -1;
    qint64 bytesTotal = -1;
    // The unit files take their bytes in.
    qint64 blockSize = 1;
    // -1 when the file system keeps no count of file entries.
    qint64 entriesFree = -1;
    qint64 entriesTotal = -1;

    bool noFileEntries() const { return entriesTotal > 0 && entriesFree == 0; }
    // What a file of bytes takes on the disk: whole blocks.
    qint64 blocksOf(qint64 bytes) const;
};
