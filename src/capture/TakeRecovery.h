#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

// The files of a take and the recovery of one the program did not finish. During a take the
// file at the take's path is a fragmented MP4, written out fragment by fragment, so that it
// plays up to its last fragment however the program ends; beside it a hidden partial file
// gets the ordinary MP4 that replaces it when the take finishes, and the take is locked (a
// lock file of the process). A partial file found later without a live lock marks a take
// that did not finish.
class TakeRecovery
{
public:
    // The hidden partial file beside a take.
    static QString partialPath(const QString &takePath);
    // Locks a take while it is recorded or recovered; null when a live process holds it. On a
    // disk without room for the lock file, a take without one is not held: the lock returned
    // then holds nothing.
    static std::unique_ptr<QLockFile> lockTake(const QString &takePath);
    // The takes of a folder that did not finish (and no live process records).
    static QStringList interruptedTakes(const QString &folder);
    // Rewrites an unfinished take as an ordinary MP4 and removes its partial file. False
    // when the take holds no picture (then nothing of it is kept) or is being recorded.
    static bool recover(const QString &takePath);
};
