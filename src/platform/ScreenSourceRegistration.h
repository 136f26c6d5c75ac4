#pragma once

#include <QString>
#include <QStringList>

// The registration record of the screen-capture source "screen-capture-recorder": a
// machine-wide file written by root, or a per-user one (root's when the machine-wide folder is
// not writable, and any other user's own). The capture-device list offers the screen source
// while either record exists.
class ScreenSourceRegistration
{
public:
    static QString machinePath();
    static QString userPath();
    static bool isRegistered();
    // Writes the record naming the source module (machine-wide only as root); returns the path
    // written or empty.
    static QString registerSource(const QString &modulePath);
    static bool unregisterSource();
};
