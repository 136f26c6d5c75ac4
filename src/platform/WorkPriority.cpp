#include "WorkPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// As far ahead as a desktop's own sound and picture work usually runs.
const int kNice = -10;
} // namespace

bool WorkPriority::raiseCurrentThread()
{
    const pid_t thread = pid_t(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, id_t(thread), kNice) == 0;
}
