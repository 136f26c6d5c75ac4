#include "LocalProcess.h"

#include <cerrno>
#include <csignal>

bool LocalProcess::isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}
