#include "RecordSelection.h"

#include "RecordFileInfo.h"

QList<VideoFileItemInfo> RecordSelection::select(const RecordFilesInfo &info, const QString &include,
                                                 const QString &exclude, const QString &category, const QString &day,
                                                 bool firstOnly)
{
    QList<VideoFileItemInfo> out;
    const QString prefix = day.left(8);
    for (const RecordDirInfo &dir : info.dirs) {
        for (const RecordFileInfo &file : dir.files) {
            if (!file.name.contains(include) || (!exclude.isEmpty() && file.name.contains(exclude)))
                continue;
            if (file.name.left(8) != prefix)
                continue;
            VideoFileItemInfo item;
            item.allTotal = info.allTotal;
            item.allFile = info.allFile;
            item.total = info.total;
            item.root = info.root;
            item.dir = dir.dir;
            item.startTime = dir.startTime;
            item.endTime = dir.endTime;
            item.name = file.name;
            item.size = file.size;
            item.category = category;
            out.append(item);
            if (firstOnly)
                return out;
        }
    }
    return out;
}

QString RecordSelection::dateText(const QString &deviceTime)
{
    if (deviceTime.isEmpty())
        return QString();
    return deviceTime.mid(0, 4) + QLatin1Char('-') + deviceTime.mid(4, 2) + QLatin1Char('-') + deviceTime.mid(6, 2);
}

qint64 RecordSelection::sizeOf(const VideoFileItemInfo &info)
{
    RecordFileInfo file;
    file.size = info.size;
    return file.sizeBytes();
}
