#pragma once

#include <QString>

// Hands over to the downloaded updater program "<appDir>/BKUpdater.exe": it runs,
// by its absolute path, only when its detached signature "BKUpdater.exe.sig"
// verifies against the configured updater key.
class UpdaterLauncher
{
public:
    static QString updaterPath();
    static QString signaturePath();
    // Starts the updater as a process of its own; false (with the reason) when it
    // is missing, unsigned, wrongly signed or cannot be started.
    static bool start(QString *error = nullptr);
};
