#include "CloudDayAnswer.h"

#include "BoardFolders.h"
#include "DownloadBoardPageThread.h"
#include "Logger.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

QList<MyBoardInfo> CloudDayAnswer::read(const QVariant &data)
{
    QList<MyBoardInfo> infos;
    const QJsonObject object = data.toJsonObject();
    const int totalCount = object.value(QStringLiteral("totalCount")).toInt();
    for (const QJsonValue &v : object.value(QStringLiteral("data")).toArray()) {
        const QJsonObject o = v.toObject();
        MyBoardInfo info;
        info.totalCount = totalCount;
        info.id = qint64(o.value(QStringLiteral("id")).toDouble());
        info.imgPath = o.value(QStringLiteral("img_path")).toString();
        info.xmlPath = MyBoardInfo::xmlPathFor(info.imgPath);
        info.time = o.value(QStringLiteral("time")).toString();
        infos.append(info);
    }
    // Only a page's own file name forms a local path, and only in the day's folder.
    for (int i = 0; i < infos.size(); ++i) {
        MyBoardInfo &info = infos[i];
        const QString stateName = info.xmlPath.right(12);
        const QString folder = DownloadBoardPageThread::localFolderOf(infos, i);
        if (!folder.isEmpty() && BoardFolders::isPageFileName(stateName) && stateName.endsWith(QLatin1String(".xml")))
            info.localXmlPath = QDir(folder).filePath(stateName);
        else
            Logger::s_add(QStringLiteral("cloud page %1: not a page's address or time").arg(info.id));
    }
    return infos;
}
