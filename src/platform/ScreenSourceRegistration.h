#pragma once

#include <QString>
#include <QStringList>

// The registration record of the screen-capture source "screen-capture-recorder":
// a machine-wide file, or a per-user one when the machine-wide folder is not writable.
// The capture-device list offers the screen source only while a record exists.
class ScreenSourceRegistration
{
public:
    static QString machinePath();
    static QString userPath();
    static bool isRegistered();
    // Writes the record naming the source module; returns the path written or empty.
    static QString registerSource(const QString &modulePath);
    static bool unregisterSource();
};
