#include "CloudDayAnswer.h"

#include "BoardFolders.h"
#include "DownloadBoardPageThread.h"
#include "Logger.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

QList<MyBoardInfo> CloudDayAnswer::read(const QVariant &data)
{
    QList<MyBoardInfo> infos;
    const QJsonObject object = data.toJsonObject();
    const int totalCount = object.value(QStringLiteral("totalCount")).toInt();
    for (const QJsonValue &v : object.value(QStringLiteral("data")).toArray()) {
        const QJsonObject o = v.toObject();
        MyBoardInfo info;
        info.totalCount = totalCount;
        // An id that is not a whole number a double holds exactly counts as none (0).
        const double id = o.value(QStringLiteral("id")).toDouble();
        info.id = std::isfinite(id) && std::fabs(id) <= 9007199254740992.0 && std::floor(id) == id ? qint64(id) : 0;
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
