#pragma once

#include "BoardFolders.h"
#include "BoardPageSource.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QGraphicsScene>
#include <QMutex>
#include <QPen>
#include <QStringList>

// The page base: tool pen and brush, tool, background, id and times, the modified flag,
// the save mutex, and the board storage tree (static path operations, see BoardFolders).
// A page save reads the page through BoardPageSource.
class BaseScene
    : public QGraphicsScene
    , public BoardPageSource
{
    Q_OBJECT
public:
    // int-sized: a page file may name a style this version does not know; it is kept as it is.
    enum BGStyle : int { PureColor = 0, Grid = 1, TwoLines = 2, GridSpell = 3, FourLines = 4, FiveLines = 5 };
    Q_ENUM(BGStyle)

    // Tool numbers; the subject picture numbers 1000 to 5016 continue the numbering.
    enum BoardTool { NoTool = -1, PenTool = 0, HandTool = 1, EraserTool = 2, PictureTool = 5 };

    explicit BaseScene(QObject *parent = nullptr);
    ~BaseScene() override;

    // The tile picture of a background style, empty for style 0 and unknown styles.
    static QString backgroundTilePath(int style);
    // The page's background (and a view's ink layer) within rect, as a view paints it.
    void drawPageBackground(QPainter *painter, const QRectF &rect) { drawBackground(painter, rect); }

public slots:
    void setToolPen(QPen pen) { m_toolPen = pen; }
    QPen toolPen() { return m_toolPen; }
    void setToolBrush(QBrush brush) { m_toolBrush = brush; }
    QBrush toolBrush() { return m_toolBrush; }
    void setTool(int tool) { m_tool = tool; }
    int tool() { return m_tool; }
    void setBackgroundStyle(BGStyle st);
    BGStyle backgroundStyle() { return m_bgStyle; }
    void setBackgroundColor(QColor cl);
    QColor backgroundColor() { return m_bgColor; }
    void setEraserWidth(double w) { m_eraserWidth = w; }
    double eraserWidth() { return m_eraserWidth; }
    void setId(int id) { m_id = id; }
    int id() { return m_id; }

    static QDir getLocationDir() { return BoardFolders::getLocationDir(); }
    static QDir getRootDir() { return BoardFolders::getRootDir(); }
    static QDir getContentDirByDate(QDate date, bool b) { return BoardFolders::getContentDirByDate(date, b); }
    static QDir getContentDirByDate(QDate date) { return BoardFolders::getContentDirByDate(date); }
    static QDir getMarkDirByDate(QDate date) { return BoardFolders::getMarkDirByDate(date); }
    static QDir getVideoDirByDate(QDate date) { return BoardFolders::getVideoDirByDate(date); }
    static QDir getMyBlackBoardDirByDate(QDate date) { return BoardFolders::getMyBlackBoardDirByDate(date); }
    static QString getMarkImageFilePathByDate(QDate date) { return BoardFolders::getMarkImageFilePathByDate(date); }
    static QString getBoardContentFilePathByDate(QDate date)
    {
        return BoardFolders::getBoardContentFilePathByDate(date);
    }
    static QStringList getBoardContentNameList() { return BoardFolders::getBoardContentNameList(); }

    QString fileNameNoSuffix();
    QString filePathNoSuffix(bool b);
    QString filePathNoSuffix() { return filePathNoSuffix(false); }
    QString imageFilePath(bool b) { return filePathNoSuffix(b) + QStringLiteral(".jpg"); }
    QString imageFilePath() { return imageFilePath(false); }
    QString imageFileRelativePath();
    QString stateFilePath();
    QString stateFileRelativePath();
    QDateTime createTime() { return m_createTime; }
    void setCreateTime(QDateTime dt) { m_createTime = dt; }
    QString createDateString() { return m_createTime.date().toString(QStringLiteral("yyyyMMdd")); }
    QDateTime updateTime() { return m_updateTime; }
    void setUpdateTime(QDateTime dt) { m_updateTime = dt; }
    QString updateDateString() { return m_updateTime.date().toString(QStringLiteral("yyyyMMdd")); }
    bool isModified() { return m_modified; }
    void setModified(bool b);
    QRectF visibleRect() { return m_visibleRect; }
    void setVisibleRect(QRectF rect) { m_visibleRect = rect; }
    void setSceneIsActive(bool b) { m_sceneIsActive = b; }
    bool sceneIsActive() { return m_sceneIsActive; }
    virtual void saveBoardPage(bool b);
    void saveBoardPage() { saveBoardPage(false); }
    virtual void saveScreenMark();
    void lockSaveMutex() { m_saveMutex.lock(); }
    void unlockSaveMutex() { m_saveMutex.unlock(); }
    void setCloudAndLocal(bool b) { m_cloudAndLocal = b; }
    bool isCloudAndLocal() { return m_cloudAndLocal; }

public:
    // BoardPageSource
    QGraphicsScene *pageScene() override { return this; }
    int pageId() override { return m_id; }
    QDateTime pageCreateTime() override { return m_createTime; }
    QDateTime pageUpdateTime() override { return m_updateTime; }
    QColor pageBackgroundColor() override { return m_bgColor; }
    int pageBackgroundStyle() override { return m_bgStyle; }
    QPen pageToolPen() override { return m_toolPen; }
    QBrush pageToolBrush() override { return m_toolBrush; }
    // No view here; a page shown in a view answers with the view's transform.
    QTransform pageViewTransform() override { return QTransform(); }
    QString pageName() override { return fileNameNoSuffix(); }
    QString pageImageFilePath() override { return imageFilePath(false); }
    QString pageStateFilePath() override { return stateFilePath(); }
    QString pageImageKey() override { return imageFileRelativePath(); }

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void updateBackground();

    QPen m_toolPen;
    QBrush m_toolBrush;
    int m_tool = NoTool;
    BGStyle m_bgStyle = PureColor;
    QColor m_bgColor = Qt::black;
    bool m_modified = false;
    double m_eraserWidth = 60.0;
    QDateTime m_createTime;
    QDateTime m_updateTime;
    int m_id = 1;
    QMutex m_saveMutex;
    QRectF m_visibleRect;
    bool m_sceneIsActive = false;
    bool m_cloudAndLocal = false;
};
