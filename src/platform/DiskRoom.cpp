#include "DiskRoom.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

DiskRoom DiskRoom::of(const QString &path)
{
    QString dir = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo(dir).isDir()) {
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            return DiskRoom();
        dir = up;
    }
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(dir).constData(), &fs) != 0)
        return DiskRoom();
    DiskRoom r;
    r.known = true;
    r.readOnly = fs.f_flag & ST_RDONLY;
    r.blockSize = qMax<qint64>(qint64(fs.f_frsize), 1);
    r.bytesFree = qint64(fs.f_bavail) * r.blockSize;
    r.bytesTotal = qint64(fs.f_blocks) * r.blockSize;
    // A file system without a count of file entries reports none at all.
    if (fs.f_files > 0) {
        r.entriesFree = qint64(fs.f_favail);
        r.entriesTotal = qint64(fs.f_files);
    }
    return r;
}

qint64 DiskRoom::blocksOf(qint64 bytes) const
{
    return (qMax<qint64>(bytes, 0) + blockSize - 1) / blockSize * blockSize;
}
