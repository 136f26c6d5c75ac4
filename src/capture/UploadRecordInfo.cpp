#include "UploadRecordInfo.h"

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

void UploadRecordInfo::registerMetaTypes()
{
    qRegisterMetaType<UploadRecordInfo>("UploadRecordInfo");
    qRegisterMetaType<UploadRecordInfo>("UploadRecordInfo &");
}
