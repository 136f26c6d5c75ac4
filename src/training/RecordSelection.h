#pragma once

#include "RecordFilesInfo.h"
#include "VideoFileItemInfo.h"

#include <QList>
#include <QString>

// Picks the files of a listing that belong to one list: the name contains the include
// text, lacks the exclude text (when given) and begins with the day (yyyyMMdd).
class RecordSelection
{
public:
    RecordSelection() = delete;

    static QList<VideoFileItemInfo> select(const RecordFilesInfo &info, const QString &include, const QString &exclude,
                                           const QString &category, const QString &day, bool firstOnly = false);
    // "yyyy-MM-dd" from the first eight characters of a device time text; empty when it is empty.
    static QString dateText(const QString &deviceTime);
    // The size of a record in bytes, or -1 when it is not a plain non-negative decimal number.
    static qint64 sizeOf(const VideoFileItemInfo &info);
};
