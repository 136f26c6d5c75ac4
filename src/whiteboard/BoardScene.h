#pragma once

#include "BaseScene.h"
#include "SceneState.h"
#include "SelectableItemHost.h"

#include <QGraphicsView>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QTouchEvent>

#include <functional>
#include <memory>

class BasicResizeableItem;
class BoardPageSnapshot;
class BoardInputEngine;
class FinishedInk;
class PathItemGroup;
class PointItem;
class ResizeableLineItem;
class ResizeablePixmapItem;
class ResizeableRectItem;
class ResizeableStandardPixmapItem;
class ResizeableTriangleItem;
class SharpLineItem;
class SingleCurvePathItem;
class WriteFailure;

// One whiteboard page: the views that show it, its input modes (the input engine draws,
// erases, pans and zooms), and the factories that put items on it from page records or
// from geometry.
class BoardScene
    : public BaseScene
    , public SelectableItemHost
{
    Q_OBJECT
public:
    enum InputMode { NormalInput = 0, MultiTouchInput = 1 };
    Q_ENUM(InputMode)
    enum MultiPenMode { SingleBoard = 0, TenPointTouch = 1 };
    Q_ENUM(MultiPenMode)

    explicit BoardScene(QObject *parent = nullptr);
    ~BoardScene() override;

    // Starts a save thread when b is set or the page is modified; the page counts as saved
    // from then on. The thread works from a snapshot, so the page may change or go at once.
    // The records of its file that the page did not put up are saved with it as they were.
    // A page whose file was read only in part (fileKept) never writes that file: what was
    // drawn on it is saved as a page of its own beside it (additionsId).
    // Any save also starts again the saves held because they failed (HeldSaves).
    void saveBoardPage(bool b) override;
    // The page shows less than its file holds: a record it keeps unread hides something, or the
    // file was read only in part.
    bool readInPart() const;
    // The file was read only in part (SceneState::readInPart): it stays as it is.
    bool fileKept() const { return m_fileKept; }
    // The page (its number on the page's day) that what is drawn on a page whose file is kept is
    // saved as; listed is called when it is first saved, so that the day's list names it.
    void setAdditionsPage(int id, std::function<void()> listed);
    int additionsId() const { return m_additionsId; }
    QString additionsName() const;
    bool additionsSaved() const { return m_additionsSaved; }
    // Saves the page when it is modified and deletes it (later) once no save of it runs.
    void saveAndRelease();
    // The board view's transform, identity without one.
    QTransform pageViewTransform() override { return m_boardView ? m_boardView->transform() : QTransform(); }
    // Saves this mark scene (with the board page bs beside it, or none) in the background;
    // when the save has finished the scene takes its items and itself away. A mark that cannot
    // be written is held and saved again as a page is.
    virtual void saveScreenMark(BoardScene *bs);
    // Waits up to msecs for every running page and mark save; false when one still runs.
    // Also done (3 s) when the application object goes.
    static bool waitForSaves(int msecs);
    // The same at quit: each save still running then is logged (a page whose files are written
    // and whose upload is left, or a page not written yet), and so is all work left unsaved.
    static bool waitForSavesAtQuit(int msecs);
    // How the user is told that work could not be saved, and why: once for each cause, until
    // nothing is held unsaved. Without a teller nothing is shown.
    static void setSaveFailureTeller(std::function<void(const WriteFailure &)> tell);
    // The index entry of a saved page ("1") or mark ("2") for the web service.
    static void postFileIndex(const QString &filePath, bool succeed, const QString &type, qlonglong fileSize,
                              const QDateTime &createTime);
    static QJsonObject fileIndexEntry(const QString &filePath, const QString &type, qlonglong fileSize,
                                      const QDateTime &createTime);

    // A copy of a cloud page: its first save takes the local id this gives, so that the copy
    // never writes over the files of a local page.
    void setLocalIdForSave(std::function<int(BoardScene *)> idFor) { m_localIdForSave = std::move(idFor); }
    bool waitsForLocalId() const { return bool(m_localIdForSave); }

    QString currentPixmapFilePath() const { return m_currentPixmapFilePath; }
    // A resizeable item that made itself selectable; setItemsSelectable looks at these
    // instead of walking every item of the page on each pen-down.
    void noteSelectable(BasicResizeableItem *item) override;

    // The input clock in milliseconds (monotonic by default); tests drive it.
    void setClock(std::function<qint64()> clock);
    qint64 now() const { return m_clock(); }
    static qint64 monotonicMs();

    // The finished ink that views with an ink layer draw from their tiles.
    FinishedInk *finishedInk() const { return m_finishedInk.get(); }
    // A stroke ended: its lone tail, dot and group, bottom first (any may be null).
    void inkFinished(const QList<QGraphicsItem *> &items);

    // Decision window of a touch gesture, and the rest after which a still finger leaves nothing.
    static constexpr qint64 gestureWindowMs = 200;
    static constexpr qint64 longPressMs = 1000;
    // Once three points wait in the window, later points closer than this are dropped.
    static constexpr qint64 minPointIntervalMs = 20;

signals:
    void sceneMoveAndScale(bool b = false);
    void sceneMoveAndScaleValue(double x, double y, double scale);

public slots:
    void saveBoardPage() { saveBoardPage(false); }
    void saveScreenMark() override { saveScreenMark(nullptr); }
    // Posts the index entry of a successful upload (request type 5); the reply is not examined.
    void uploadFileIndex(QString filePath, bool succeed, QString type, qlonglong fileSize);

    // The views are not owned; a destroyed view reads as none.
    void setMultiPenView(QGraphicsView *view) { m_multiPenView = view; }
    QGraphicsView *multiPenView() { return m_multiPenView; }
    void setBoardView(QGraphicsView *view) { m_boardView = view; }
    QGraphicsView *boardView() { return m_boardView; }
    void setMarkView(QGraphicsView *view) { m_markView = view; }
    QGraphicsView *markView() { return m_markView; }
    QGraphicsView *activeView() { return m_activeView; }
    void setActiveView(QGraphicsView *view) { m_activeView = view; }
    void setInputMode(int mode) { m_inputMode = mode; }
    int inputMode() { return m_inputMode; }
    void setMultiPenMode(int mode) { m_multiPenMode = mode; }
    int multiPenMode() { return m_multiPenMode; }

    void applySceneState(const SceneState *stt);
    void setCurrentPixmapFilePath(QString filePath) { m_currentPixmapFilePath = filePath; }
    bool isAResizeableItemAtPoint(QPointF p);
    QGraphicsItem *resizeableItemAtPoint(QPointF p);
    void setItemsSelectable(bool selectable) override;

    ResizeableRectItem *addKindsOfResizeableRectItem(const RectShapeItemState *state);
    ResizeableRectItem *addResizeableRectItem(const RectShapeItemState *state);
    ResizeableRectItem *addResizeableEllipseItem(const RectShapeItemState *state);
    ResizeableStandardPixmapItem *addResizeableStandardPixmapItem(const StandardPixmapItemState *state);
    ResizeablePixmapItem *addResizeablePixmapItem(const PixmapItemState *state);
    PathItemGroup *addPathItemGroup(const PathItemGroupState *state);
    SharpLineItem *addSharpLineItem(const SharpLineItemState *state);
    ResizeableLineItem *addResizeableLineItem(const ResizeableLineItemState *state);
    ResizeableTriangleItem *addResizeableTriangleItem(const ResizeableTriangleItemState *state);
    PointItem *addPointItem(const PointItemState *state);

    PointItem *addPointItem(QPointF p);
    SingleCurvePathItem *addSingleCurvePathItem(QPointF controlPoint, QPointF startPoint, QPointF endPoint);

protected:
    bool event(QEvent *event) override;
    // A view with an ink layer draws the finished ink over the background.
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // The engine reaches the scene's default mouse handling (dragging shapes).
    friend class BoardInputEngine;

    // What was drawn on a page whose file is kept, as the page beside it; false when there is
    // nothing to save (or no number to save it under).
    bool takeAdditions(BoardPageSnapshot *s);

    ResizeableRectItem *placeRectShape(ResizeableRectItem *item, const RectShapeItemState *state);

    QPointer<QGraphicsView> m_multiPenView;
    QPointer<QGraphicsView> m_boardView;
    QPointer<QGraphicsView> m_markView;
    QPointer<QGraphicsView> m_activeView;
    int m_inputMode = NormalInput;
    int m_multiPenMode = SingleBoard;
    QString m_currentPixmapFilePath;
    std::function<int(BoardScene *)> m_localIdForSave;
    // Save threads of this page not finished yet; the page goes after the last when released.
    int m_savesRunning = 0;
    bool m_released = false;
    // The records of the page's file that it did not put up, written back with it.
    QVector<KeptRecord> m_keptRecords;
    bool m_fileKept = false;
    int m_additionsId = -1;
    bool m_additionsSaved = false;
    std::function<void()> m_additionsListed;

    QList<QPointer<BasicResizeableItem>> m_selectable;
    std::function<qint64()> m_clock;
    // Touch, gesture, stroke and eraser state.
    std::unique_ptr<BoardInputEngine> m_input;
    // Goes before the items, so that leaving items report to no one.
    std::unique_ptr<FinishedInk> m_finishedInk;
};
