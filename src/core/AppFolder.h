#pragma once

#include <QDir>
#include <QString>

// The application folder and this machine's device id.
class AppFolder
{
public:
    AppFolder() = delete;

    // BRASKO_APP_DIR when set, else the program's folder when it is writable,
    // else $XDG_DATA_HOME/Brasko.
    static QDir appDir();

    static QString deviceId();
    static QString readOrCreateDeviceId();
};
