#pragma once

#include "RecordDirInfo.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One listing of the device's recordings, as read from its replies.
struct RecordFilesInfo
{
    QString allTotal;          // "AllTotal"
    QString allFile;           // "AllFile"
    QString total;             // "Total": entries of the page; paging goes on while it is 20 or more
    QString root;              // "Root": first path element of the file-server addresses
    QList<RecordDirInfo> dirs; // "Dirs", in reply order
};

Q_DECLARE_METATYPE(RecordFilesInfo)
