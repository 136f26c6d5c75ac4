#pragma once

#include <QString>

// Whether an INI file of the program (the settings, the deployment, the device's record) may be
// read at all, before anything reads it.
class IniFileCheck
{
public:
    IniFileCheck() = delete;

    // The most such a file may hold before it is read: they hold a few hundred bytes.
    static constexpr qint64 maxFileBytes = qint64(1) << 20;
    // Why the INI file at path is not read, as said after its name ("is not a regular file
    // (a FIFO)", "holds ... bytes, more than ..."): something else than a regular file stands
    // there, or it holds more than maxFileBytes (told from the open file, nothing read). Empty
    // when it may be read (a missing file may).
    static QString refusal(const QString &path);
};
