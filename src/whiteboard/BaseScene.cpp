#include "BaseScene.h"

#include "AppFolder.h"
#include "PixmapTools.h"
#include "Logger.h"
#include "Settings.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Enters parent/name, making it (one level) when missing. The returned folder always
// names parent/name, so that a failure shows up as a failed write there, never as
// files landing in the parent.
QDir enterOrCreate(const QDir &parent, const QString &name)
{
    QDir dir(parent);
    if (dir.cd(name))
        return dir;
    if (!dir.mkdir(name) || !dir.cd(name))
        Logger::s_add(QStringLiteral("cannot create folder %1").arg(parent.filePath(name)));
    return QDir(parent.filePath(name));
}

} // namespace

BaseScene::BaseScene(QObject *parent)
    : QGraphicsScene(parent)
{
    m_toolPen.setJoinStyle(Qt::RoundJoin);
    m_toolPen.setCapStyle(Qt::RoundCap);
    m_createTime = QDateTime::currentDateTime();
    m_updateTime = m_createTime;
    updateBackground();
}

BaseScene::~BaseScene() = default;

QString BaseScene::backgroundTilePath(int style)
{
    switch (style) {
    case Grid:
        return QStringLiteral(":/resources/images/background_style/bg_style_grid.png");
    case TwoLines:
        return QStringLiteral(":/resources/images/background_style/bg_style_2_lines.png");
    case GridSpell:
        return QStringLiteral(":/resources/images/background_style/bg_style_gridspell.png");
    case FourLines:
        return QStringLiteral(":/resources/images/background_style/bg_style_4_lines.png");
    case FiveLines:
        return QStringLiteral(":/resources/images/background_style/bg_style_5_lines.png");
    default:
        return QString();
    }
}

void BaseScene::setBackgroundStyle(BGStyle st)
{
    if (st == m_bgStyle)
        return;
    m_bgStyle = st;
    updateBackground();
}

void BaseScene::setBackgroundColor(QColor cl)
{
    if (cl == m_bgColor)
        return;
    m_bgColor = cl;
    updateBackground();
}

void BaseScene::updateBackground()
{
    QBrush brush = backgroundBrush();
    if (m_bgStyle == PureColor) {
        brush = QBrush(m_bgColor, Qt::SolidPattern);
    } else {
        const QString tile = backgroundTilePath(m_bgStyle);
        if (!tile.isEmpty())
            brush.setTexture(PixmapTools::fillTransparentPixels(tile, m_bgColor));
    }
    setBackgroundBrush(brush);
}

void BaseScene::setModified(bool b)
{
    m_modified = b;
    if (b)
        m_updateTime = QDateTime::currentDateTime();
}

void BaseScene::saveBoardPage(bool) {}

void BaseScene::saveScreenMark() {}

QDir BaseScene::getLocationDir()
{
    const QString saveDir = Settings().saveFileDirPath();
    if (!saveDir.isEmpty())
        return QDir(saveDir);
    return AppFolder::appDir();
}

QDir BaseScene::getRootDir()
{
    return enterOrCreate(getLocationDir(), QStringLiteral("BraskoSaves"));
}

QDir BaseScene::getContentDirByDate(QDate date, bool b)
{
    const QDir day = enterOrCreate(getRootDir(), date.toString(QStringLiteral("yyyyMMdd")));
    if (!b)
        return day;
    return QDir(day.filePath(AppFolder::deviceId()));
}

QDir BaseScene::getMarkDirByDate(QDate date)
{
    return enterOrCreate(getContentDirByDate(date), QStringLiteral("ScreenMarks"));
}

QDir BaseScene::getVideoDirByDate(QDate date)
{
    return enterOrCreate(getContentDirByDate(date), QStringLiteral("RecordVideo"));
}

QDir BaseScene::getMyBlackBoardDirByDate(QDate date)
{
    return enterOrCreate(getContentDirByDate(date), QStringLiteral("MyBlackBoard"));
}

QString BaseScene::getMarkImageFilePathByDate(QDate date)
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

QString BaseScene::getBoardContentFilePathByDate(QDate date)
{
    const QString day = date.toString(QStringLiteral("yyyyMMdd"));
    return getContentDirByDate(date).filePath(day + QStringLiteral(".pagelist"));
}

QStringList BaseScene::getBoardContentNameList()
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

QString BaseScene::fileNameNoSuffix()
{
    return m_createTime.date().toString(QStringLiteral("yyMMdd")) + QString::asprintf("%02d", m_id);
}

QString BaseScene::filePathNoSuffix(bool b)
{
    const QString name = fileNameNoSuffix();
    const QDir day = getContentDirByDate(m_createTime.date(), b);
    if (!b)
        return day.filePath(name);
    return day.filePath(name + QLatin1Char('/') + name);
}

QString BaseScene::imageFileRelativePath()
{
    const QString name = fileNameNoSuffix();
    return QStringLiteral("BraskoSaves/%1/%2/%3/%3.jpg").arg(createDateString(), AppFolder::deviceId(), name);
}

QString BaseScene::stateFilePath()
{
    return getContentDirByDate(m_createTime.date()).filePath(fileNameNoSuffix() + QStringLiteral(".xml"));
}

QString BaseScene::stateFileRelativePath()
{
    return QStringLiteral("BraskoSaves/%1/%2.xml").arg(createDateString(), fileNameNoSuffix());
}
