#pragma once

#include <QString>

// Start with the user's log-in: an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/<name>.desktop" running the program.
class AutoStartEntry
{
public:
    static QString path(const QString &name);
    static bool write(const QString &name, const QString &programPath);
    static bool remove(const QString &name);
    static bool exists(const QString &name);
    // Quotes a path for the desktop entry's Exec key.
    static QString quoteExec(const QString &programPath);
};
