#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One recorded file of the device as the training pages pass it around: ten strings
// copied from a listing, in this order.
struct VideoFileItemInfo
{
    QString allTotal;
    QString allFile;
    QString total;
    QString root;
    QString dir;
    QString startTime;
    QString endTime;
    QString name;
    QString size;
    QString category; // "sf", "teacher", "student1", "student2", "student3"; empty for the day check
};

Q_DECLARE_METATYPE(VideoFileItemInfo)
