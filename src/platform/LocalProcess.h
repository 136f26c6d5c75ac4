#pragma once

#include <QtGlobal>

// Processes of this machine.
class LocalProcess
{
public:
    LocalProcess() = delete;

    // A process of this id runs (also one of another user).
    static bool isRunning(qint64 pid);
};
