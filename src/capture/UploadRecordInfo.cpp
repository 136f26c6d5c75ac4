#include "UploadRecordInfo.h"

#include "StreamSkim.h"

#include <QDataStream>

bool UploadRecordInfo::operator==(const UploadRecordInfo &o) const
{
    return unionId == o.unionId && videoPath == o.videoPath && videoKey == o.videoKey && imagePath == o.imagePath &&
           imageKey == o.imageKey && imageName == o.imageName && fileSize == o.fileSize && videoName == o.videoName &&
           deviceId == o.deviceId && videoTime == o.videoTime && time == o.time;
}

void UploadRecordInfo::write(QDataStream &out) const
{
    out << unionId << videoPath << videoKey << imagePath << imageKey << imageName << fileSize << videoName << deviceId
        << videoTime << time;
}

void UploadRecordInfo::read(QDataStream &in)
{
    in >> unionId >> videoPath >> videoKey >> imagePath >> imageKey >> imageName >> fileSize >> videoName >> deviceId >>
        videoTime >> time;
}

QByteArray UploadRecordInfo::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_13);
    write(out);
    return bytes;
}

UploadRecordInfo UploadRecordInfo::fromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_13);
    UploadRecordInfo info;
    info.read(in);
    return info;
}

qint64 UploadRecordInfo::measure(const char *data, qint64 size, bool strict)
{
    qint64 pos = 0;
    qint64 videoChars = 0;
    qint64 fileSize = 0;
    for (int field = 0; field < 6; ++field) {
        if (!StreamSkim::string(data, size, &pos, field == 1 ? &videoChars : nullptr))
            return -1;
        // Every record names its video: zeros would read as a record of empty strings.
        if (field == 1 && videoChars < (strict ? 5 : 1))
            return -1;
    }
    if (!StreamSkim::int64(data, size, &pos, &fileSize))
        return -1;
    for (int field = 0; field < 4; ++field) {
        if (!StreamSkim::string(data, size, &pos))
            return -1;
    }
    if (strict) {
        const UploadRecordInfo info = fromBytes(QByteArray::fromRawData(data, int(pos)));
        if (fileSize < 0 || !info.videoPath.startsWith(QLatin1Char('/')) ||
            !info.videoPath.endsWith(QLatin1String(".mp4")) || info.videoPath.contains(QChar(0)))
            return -1;
    }
    return pos;
}

void UploadRecordInfo::registerMetaTypes()
{
    qRegisterMetaType<UploadRecordInfo>("UploadRecordInfo");
    qRegisterMetaType<UploadRecordInfo>("UploadRecordInfo &");
}
