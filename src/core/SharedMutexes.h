#pragma once

#include <QMutex>

// Held for a whole page save and a whole updater download.
extern QMutex cloudTransferMutex;
// Held around every read and write of the recording upload queue file.
extern QMutex uploadQueueMutex;
