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
    static QList<MyBoardInfo> read(const QVariant &data);
};
