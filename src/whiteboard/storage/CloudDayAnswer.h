#pragma once

#include "MyBoardInfo.h"

#include <QList>
#include <QVariant>

// The answer to a cloud board list's day query (request type 10): the day's pages, each with
// the local state-file path it downloads to, or none when its address or time cannot name a
// page's file in the day's folder.
class CloudDayAnswer
{
public:
    // A day query asks for this many pages at most (one page of the service's list); records
    // beyond them are dropped with a log line.
    static constexpr int maxRecords = 50;

    static QList<MyBoardInfo> read(const QVariant &data);
};
