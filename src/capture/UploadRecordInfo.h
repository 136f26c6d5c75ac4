#pragma once

#include <QMetaType>
#include <QString>

class QDataStream;

// The record of one finished recording: made by the recording bar, filled by the probe,
// kept in the upload queue file and carried by the upload thread's success signal.
// The field order is the order in the queue file.
class UploadRecordInfo
{
public:
    QString unionId;
    QString videoPath;
    QString videoKey;
    QString imagePath;
    QString imageKey;
    QString imageName;
    qint64 fileSize = 0;
    QString videoName;
    QString deviceId;
    QString videoTime;
    QString time;

    bool operator==(const UploadRecordInfo &other) const;
    bool operator!=(const UploadRecordInfo &other) const { return !(*this == other); }

    // The eleven fields in file order (the stream's version and byte order are the caller's).
    void write(QDataStream &out) const;
    void read(QDataStream &in);

    // Registers "UploadRecordInfo" and "UploadRecordInfo &" for queued signals.
    static void registerMetaTypes();
};
Q_DECLARE_METATYPE(UploadRecordInfo)
