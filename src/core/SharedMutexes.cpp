#include "SharedMutexes.h"

QMutex cloudTransferMutex;
QMutex uploadQueueMutex;
