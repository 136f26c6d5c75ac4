// The cloud board list's answers: the days with pages (request type 9) and a day's pages
// (type 10). Every local path a day's answer names is a page's state file inside the
// board folders, named as the state file's address ends; every id is none (0) or one a
// double holds exactly; no more records are kept than a day query asks for. The first byte
// picks the request type.
#include "BoardFolders.h"
#include "CloudDayAnswer.h"
#include "FuzzSupport.h"
#include "NetworkManager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool calendar = data[0] & 1;
    QString message;
    QVariant result;
    const int code = NetworkManager::parseAnswer(calendar ? NetworkManager::GetMyBlackBoardOffCalendar
                                                          : NetworkManager::GetMyBlackBoardList,
                                                 fuzzBytes(data + 1, size - 1), &message, &result);
    if (code != 0)
        return 0;
    if (calendar) {
        for (const QJsonValue &v : result.toJsonArray())
            v.toString();
        return 0;
    }
    const QString root = QDir::cleanPath(BoardFolders::getRootDir().absolutePath()) + QLatin1Char('/');
    const QList<MyBoardInfo> infos = CloudDayAnswer::read(result);
    if (infos.size() > CloudDayAnswer::maxRecords)
        abort();
    for (const MyBoardInfo &info : infos) {
        if (info.id < 0 || info.id >= (qint64(1) << 53))
            abort();
        if (info.localXmlPath.isEmpty())
            continue;
        const QString path = QDir::cleanPath(QFileInfo(info.localXmlPath).absoluteFilePath());
        if (!path.startsWith(root) || path != QDir::cleanPath(info.localXmlPath) ||
            !BoardFolders::isPageFileName(QFileInfo(path).fileName()) ||
            QFileInfo(path).fileName() != BoardFolders::pageFileNameOf(info.xmlPath))
            abort();
    }
    return 0;
}
