#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// Record settings of one device channel.
struct RecordInitParam
{
    QString channelName;     // "ChannelName"
    int uniqueName = 0;      // "UniqueName", sent as decimal text
    bool fileEnable = false; // "FileEnable", sent as "true" / "false"
    QString fileName;        // "FileName"
    QString fileFormat;      // "FileFormat"
    QString fileBitrate;     // "FileBitrate"
    QString fileFps;         // "FileFps"
    QString fileVr;          // "FileVr"
};

Q_DECLARE_METATYPE(RecordInitParam)
Q_DECLARE_METATYPE(QList<RecordInitParam>)
