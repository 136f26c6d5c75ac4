#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Why a file could not be written, in the terms a user can act on: the system's error of the
// failed call, told apart by what the disk of the folder reports (free bytes, free file
// entries, read-only). Both ENOSPC cases (no bytes, no file entries) are told apart here.
class WriteFailure
{
public:
    enum Cause {
        None = 0,
        NoRoom,        // no bytes left
        NoFileEntries, // no file entries (inodes) left, whatever the bytes
        Quota,         // the user's share of the disk is used up
        ReadOnly,      // a read-only disk, or a folder the user may not write
        FolderMissing, // the folder is not there (a disk taken away)
        DiskError,     // the disk failed the write (I/O error)
        Other
    };

    WriteFailure() = default;
    // errorNumber: errno of the failed call, 0 when unknown; path: the file (or folder) written;
    // bytes: what the write needed.
    static WriteFailure of(int errorNumber, const QString &path, qint64 bytes);
    // A write refused before it was tried, for a cause already known.
    static WriteFailure because(Cause cause, const QString &path);

    bool isFailure() const { return m_cause != None; }
    Cause cause() const { return m_cause; }
    // The folder the write went to.
    QString folder() const { return m_folder; }
    // The system's own text for the error; empty when there was none.
    QString systemText() const;
    // A short English phrase for log lines ("no room left").
    QString logText() const;

private:
    Cause m_cause = None;
    int m_errorNumber = 0;
    QString m_folder;
};

Q_DECLARE_METATYPE(WriteFailure)
