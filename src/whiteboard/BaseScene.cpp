#include "BaseScene.h"

#include "PixmapTools.h"
#include "ViewInk.h"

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

void BaseScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    const ViewInk *layer = ViewInk::forPainter(painter);
    if (layer && layer->backgroundDrawn())
        return;
    QGraphicsScene::drawBackground(painter, rect);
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

QString BaseScene::fileNameNoSuffix()
{
    return m_createTime.date().toString(QStringLiteral("yyMMdd")) + QString::asprintf("%02d", m_id);
}

QString BaseScene::filePathNoSuffix(bool b)
{
    const QString name = fileNameNoSuffix();
    const QDir day = BoardFolders::getContentDirByDate(m_createTime.date(), b);
    if (!b)
        return day.filePath(name);
    return day.filePath(name + QLatin1Char('/') + name);
}

QString BaseScene::imageFileRelativePath()
{
    return BoardFolders::pageImageKey(m_createTime.date(), fileNameNoSuffix());
}

QString BaseScene::stateFilePath()
{
    return BoardFolders::getContentDirByDate(m_createTime.date()).filePath(fileNameNoSuffix() + QStringLiteral(".xml"));
}

QString BaseScene::stateFileRelativePath()
{
    return QStringLiteral("BraskoSaves/%1/%2.xml").arg(createDateString(), fileNameNoSuffix());
}
