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
    const QJsonArray records = object.value(QStringLiteral("data")).toArray();
    if (records.size() > maxRecords) {
        Logger::s_add(QStringLiteral("cloud day answer: %1 records beyond the %2 asked for dropped")
                          .arg(records.size() - maxRecords)
                          .arg(maxRecords));
    }
    for (int r = 0; r < records.size() && r < maxRecords; ++r) {
        const QJsonObject o = records.at(r).toObject();
        MyBoardInfo info;
        info.totalCount = totalCount;
        // Only a positive whole number below 2^53 is surely the service's id (a double holds no
        // larger one exactly: it may stand for a neighbour); anything else counts as none (0).
        const double id = o.value(QStringLiteral("id")).toDouble();
        info.id = std::isfinite(id) && id > 0 && id < 9007199254740992.0 && std::floor(id) == id ? qint64(id) : 0;
        info.imgPath = o.value(QStringLiteral("img_path")).toString();
        info.xmlPath = MyBoardInfo::xmlPathFor(info.imgPath);
        info.time = o.value(QStringLiteral("time")).toString();
        infos.append(info);
    }
    // Only a page's own file name forms a local path, and only in the day's folder.
    for (int i = 0; i < infos.size(); ++i) {
        MyBoardInfo &info = infos[i];
        const QString stateName = BoardFolders::pageFileNameOf(info.xmlPath);
        const QString folder = DownloadBoardPageThread::localFolderOf(infos, i);
        if (!folder.isEmpty() && stateName.endsWith(QLatin1String(".xml")))
            info.localXmlPath = QDir(folder).filePath(stateName);
        else
            Logger::s_add(QStringLiteral("cloud page %1: not a page's address or time").arg(info.id));
    }
    return infos;
}
