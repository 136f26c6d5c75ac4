#pragma once

#include "WriteFailure.h"

#include <QString>
#include <QStringList>

// Start with the user's log-in: an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/<name>.desktop" running a command (a program and its arguments).
class AutoStartEntry
{
public:
    static QString path(const QString &name);
    // False, leaving any earlier entry as it is, when the name is not a plain file name, the
    // program path cannot be written in an entry (control characters) or the write fails (why
    // in *failure when given; it stays empty for a refused name or command).
    static bool write(const QString &name, const QString &programPath, WriteFailure *failure = nullptr)
    {
        return write(name, QStringList{programPath}, failure);
    }
    static bool write(const QString &name, const QStringList &command, WriteFailure *failure = nullptr);
    static bool remove(const QString &name);
    static bool exists(const QString &name);
    // The Exec value, as written in the file, running programPath with no arguments;
    // empty when the path cannot be represented.
    static QString quoteExec(const QString &programPath) { return quoteExec(QStringList{programPath}); }
    // The same for a command: each of its words quoted as one argument.
    static QString quoteExec(const QStringList &command);

private:
    // A string value as written in the file (escapes for backslash, line breaks, tabs and
    // outer blanks); other control characters are dropped.
    static QString escapeValue(const QString &value);
};
