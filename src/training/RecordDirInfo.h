#pragma once

#include "RecordFileInfo.h"

#include <QList>
#include <QString>

// One recording folder of a device listing.
struct RecordDirInfo
{
    QString dir;                 // "Dir"
    QString startTime;           // "StartTime"
    QString endTime;             // "EndTime"
    QList<RecordFileInfo> files; // "Files", in reply order
};
