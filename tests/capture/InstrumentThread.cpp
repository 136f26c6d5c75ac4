#include "InstrumentThread.h"

#include <pthread.h>
#include <sched.h>

void runAheadOfLoad()
{
    sched_param param{};
    param.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}
