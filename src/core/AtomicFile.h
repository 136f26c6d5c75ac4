#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file so that a reader sees either the old or the new content,
// never a part: temporary file beside the target, then rename.
class AtomicFile
{
public:
    // The file's own folder is made when missing, but only inside an existing folder:
    // a missing chain (a save folder on a drive that is gone) fails the write and
    // nothing is made. errorNumber: the system's error (errno) of the call that failed,
    // 0 when none is known.
    static bool write(const QString &path, const QByteArray &data, QString *error = nullptr,
                      int *errorNumber = nullptr);
};
