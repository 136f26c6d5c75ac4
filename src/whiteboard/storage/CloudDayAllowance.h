#pragma once

#include "PageAllowance.h"
#include "WriteFailure.h"

#include <QString>
#include <QtGlobal>

// What the download of one cloud day may write: its files, counted in number and bytes before
// each is written, against the day's allowance and against the room its disk has left beyond a
// share kept free for the teacher's own saves.
class CloudDayAllowance
{
public:
    // A page holds the pictures a teacher put there one by one: a hundred a page for the 50 pages
    // of a day, each page also with its picture and its state file.
    static constexpr int dayFiles = 50 * (100 + 2);
    // What the day's pages may hold in memory, where a picture holds at least its file's bytes:
    // files beyond it could never be shown.
    static constexpr qint64 dayBytes = PageAllowance::dayBytes;
    // Kept free on a disk of diskBytes bytes and diskEntries file entries: a twentieth of each,
    // at most 256 MiB and 1,000 entries.
    static qint64 reservedBytes(qint64 diskBytes);
    static qint64 reservedEntries(qint64 diskEntries);

    enum Refusal {
        Fits,
        DayFiles, // beyond the day's number of files
        DayBytes, // beyond the day's bytes
        Disk      // beyond the disk's room, or the disk cannot be written: see the WriteFailure
    };

    explicit CloudDayAllowance(int maxFiles = dayFiles, qint64 maxBytes = dayBytes);

    // Before count more files are fetched: whether they fit the day's number.
    Refusal admitFiles(int count) const;
    // Before a file of bytes is written at path: the day's number and bytes, then the room of
    // its disk; *disk tells a refusal of the disk.
    Refusal admit(const QString &path, qint64 bytes, WriteFailure *disk) const;
    // A file of bytes was written.
    void take(qint64 bytes);

    int maxFiles() const { return m_maxFiles; }
    qint64 maxBytes() const { return m_maxBytes; }
    int files() const { return m_files; }
    qint64 bytes() const { return m_bytes; }

private:
    int m_maxFiles;
    qint64 m_maxBytes;
    int m_files = 0;
    qint64 m_bytes = 0;
};
