#pragma once

#include <QByteArray>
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

    // The record as the queue file holds it (QDataStream version Qt_5_13, big-endian), and back.
    QByteArray toBytes() const;
    static UploadRecordInfo fromBytes(const QByteArray &bytes);
    // The length of the record at the start of data (size bytes there), -1 when none reads
    // there or it names no video; strict: it must also name a ".mp4" video by an absolute path
    // and a size that is not negative, as every record the recording bar queues does.
    static qint64 measure(const char *data, qint64 size, bool strict);

    // Registers "UploadRecordInfo" and "UploadRecordInfo &" for queued signals.
    static void registerMetaTypes();
};
Q_DECLARE_METATYPE(UploadRecordInfo)
