#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

class QRegularExpression;

// What a write through a temporary file and a rename (QSaveFile, QSettings) leaves beside its
// target when the process dies before the rename: "<target name>.XXXXXX", six letters of both
// cases. A name of one case ("config.ini.backup") is never taken for one: it may be the user's.
// Removing one while its write runs would fail that write: call these only where no write of
// the targets can be running (at start, or under the lock their writers hold).
class WriteLeftovers
{
public:
    WriteLeftovers() = delete;

    // The target name a leftover's name stands for, or empty when it is none.
    static QString targetOf(const QString &fileName);
    // Removes the leftovers in folder whose target name matches targetName as a whole (no
    // folder is removed, nor what a link points to). Returns the paths removed.
    static QStringList remove(const QDir &folder, const QRegularExpression &targetName);
    // Removes the leftovers of one file.
    static QStringList remove(const QString &targetPath);
};
