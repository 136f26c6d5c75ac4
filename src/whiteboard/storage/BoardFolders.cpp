#include "BoardFolders.h"

#include "AppFolder.h"
#include "BoardPageSnapshot.h"
#include "Logger.h"
#include "PageListFile.h"
#include "SceneStateFile.h"
#include "Settings.h"
#include "WriteFailure.h"
#include "WriteLeftovers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>

namespace {

// Enters parent/name, making it (one level) when missing. The returned folder always
// names parent/name, so that a failure shows up as a failed write there, never as
// files landing in the parent.
QDir enterOrCreate(const QDir &parent, const QString &name)
{
    QDir dir(parent);
    if (dir.cd(name))
        return dir;
    errno = 0;
    if (!dir.mkdir(name) || !dir.cd(name)) {
        const int error = errno;
        Logger::s_add(QStringLiteral("cannot create folder %1: %2")
                          .arg(parent.filePath(name), WriteFailure::of(error, parent.filePath(name), 0).logText()));
    }
    return QDir(parent.filePath(name));
}

} // namespace

QDir BoardFolders::getLocationDir()
{
    const QString saveDir = Settings().saveFileDirPath();
    if (!saveDir.isEmpty())
        return QDir(saveDir);
    return AppFolder::appDir();
}

QDir BoardFolders::getRootDir()
{
    return enterOrCreate(getLocationDir(), QStringLiteral("BraskoSaves"));
}

QDir BoardFolders::getContentDirByDate(QDate date, bool b)
{
    const QDir day = enterOrCreate(getRootDir(), date.toString(QStringLiteral("yyyyMMdd")));
    if (!b)
        return day;
    return QDir(day.filePath(AppFolder::deviceId()));
}

QDir BoardFolders::getMarkDirByDate(QDate date)
{
    return enterOrCreate(getContentDirByDate(date), QStringLiteral("ScreenMarks"));
}

QDir BoardFolders::getVideoDirByDate(QDate date)
{
    return enterOrCreate(getContentDirByDate(date), QStringLiteral("RecordVideo"));
}

QDir BoardFolders::getMyBlackBoardDirByDate(QDate date)
{
    return enterOrCreate(getContentDirByDate(date), QStringLiteral("MyBlackBoard"));
}

QString BoardFolders::getMarkImageFilePathByDate(QDate date)
{
    // A taken name advances a second at a time, so that marks never overwrite each other.
    const QDir dir = getMarkDirByDate(date);
    QDateTime stamp = QDateTime::currentDateTime();
    QString path = dir.filePath(stamp.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".png"));
    while (QFileInfo::exists(path)) {
        stamp = stamp.addSecs(1);
        path = dir.filePath(stamp.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".png"));
    }
    return path;
}

QString BoardFolders::getBoardContentFilePathByDate(QDate date)
{
    const QString day = date.toString(QStringLiteral("yyyyMMdd"));
    return getContentDirByDate(date).filePath(day + QStringLiteral(".pagelist"));
}

QStringList BoardFolders::getBoardContentNameList()
{
    const QDir root = getRootDir();
    QStringList days;
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : folders) {
        if (QFileInfo::exists(root.filePath(name + QLatin1Char('/') + name + QStringLiteral(".pagelist"))))
            days.append(name);
    }
    return days;
}

QString BoardFolders::pageImageKey(const QDate &day, const QString &name)
{
    return QStringLiteral("BraskoSaves/%1/%2/%3/%3.jpg")
        .arg(day.toString(QStringLiteral("yyyyMMdd")), AppFolder::deviceId(), name);
}

QString BoardFolders::stateKeyFor(const QString &imageKey)
{
    if (!imageKey.endsWith(QLatin1String(".jpg")))
        return QString();
    return imageKey.left(imageKey.size() - 4) + QStringLiteral(".xml");
}

QString BoardFolders::keyBeside(const QString &key, const QString &fileName)
{
    return key.left(key.lastIndexOf(QLatin1Char('/')) + 1) + fileName;
}

bool BoardFolders::isPageFileName(const QString &name)
{
    return (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".xml"))) &&
           PageListFile::isPageName(name.left(name.size() - 4));
}

QString BoardFolders::pageFileNameOf(const QString &url)
{
    const QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    return isPageFileName(name) ? name : QString();
}

bool BoardFolders::isPictureCopyName(const QString &pageName, const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^([0-9]{8,16})_picture_[1-9][0-9]{0,5}\\.[a-z0-9]{1,5}$"));
    const QRegularExpressionMatch m = plain.match(name);
    return m.hasMatch() && m.captured(1) == pageName;
}

QStringList BoardFolders::pictureCopyNames(const QString &stateFilePath)
{
    SceneState state;
    // By name, whatever stands beside the page now; the pictures read before an error still count.
    readSceneStateFile(stateFilePath, &state, nullptr, false);
    const QString pageName = QFileInfo(stateFilePath).completeBaseName();
    QStringList names;
    QSet<QString> seen;
    for (const PixmapItemState &p : qAsConst(state.pixmapItems)) {
        const QString name = QFileInfo(p.filePath).fileName();
        if (isPictureCopyName(pageName, name) && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

int BoardFolders::removeStaleTemporaries(const QDir &day)
{
    static const QRegularExpression pageFile(QStringLiteral("^(\\d{8,})(\\.xml|\\.jpg|_picture_\\d+\\.[A-Za-z]+)$"));
    static const QRegularExpression listFile(QStringLiteral("^(\\d{8}\\.pagelist)$"));
    int removed = 0;
    for (const QString &name : day.entryList(QDir::Files | QDir::Hidden)) {
        bool gone = false;
        const QString target = WriteLeftovers::targetOf(name);
        if (target.isEmpty())
            continue;
        const QRegularExpressionMatch page = pageFile.match(target);
        const QRegularExpressionMatch list = page.hasMatch() ? QRegularExpressionMatch() : listFile.match(target);
        if (page.hasMatch()) {
            // A save of this page in this process holds the page's save lock while it writes.
            const QSharedPointer<QMutex> lock =
                BoardPageSnapshot::saveMutexFor(day.filePath(page.captured(1) + QStringLiteral(".jpg")));
            QMutexLocker locker(lock.data());
            gone = QFile::remove(day.filePath(name));
        } else if (list.hasMatch()) {
            gone = PageListFile::removeTemporary(day.filePath(list.captured(1)), day.filePath(name));
        }
        if (gone) {
            ++removed;
            Logger::s_add(QStringLiteral("removed %1, left by an interrupted write").arg(day.filePath(name)));
        }
    }
    return removed;
}
