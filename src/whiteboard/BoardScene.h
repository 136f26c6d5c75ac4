#pragma once

#include "BaseScene.h"
#include "SceneState.h"

#include <QGraphicsView>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QTouchEvent>
#include <functional>

class BasicResizeableItem;
class EraserItem;
class PathItemGroup;
class PointItem;
class ResizeableLineItem;
class ResizeablePixmapItem;
class ResizeableRectItem;
class ResizeableStandardPixmapItem;
class ResizeableTriangleItem;
class SharpLineItem;
class SingleCurvePathItem;

// One whiteboard page: the views that show it, its input modes, and the factories that
// put items on it from page records or from geometry.
class BoardScene : public BaseScene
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
    void saveBoardPage(bool b) override;
    // Saves this mark scene (with the board page bs beside it, or none) in the background;
    // when the save has finished the scene takes its items and itself away.
    virtual void saveScreenMark(BoardScene *bs);
    // Waits up to msecs for every running page and mark save; false when one still runs.
    // Also done (3 s) when the application object goes.
    static bool waitForSaves(int msecs);
    // The index entry of a saved page ("1") or mark ("2") for the web service.
    static void postFileIndex(const QString &filePath, bool succeed, const QString &type, qlonglong fileSize,
                              const QDateTime &createTime);
    static QJsonObject fileIndexEntry(const QString &filePath, const QString &type, qlonglong fileSize,
                                      const QDateTime &createTime);

    QString currentPixmapFilePath() const { return m_currentPixmapFilePath; }
    // A resizeable item that made itself selectable; setItemsSelectable looks at these
    // instead of walking every item of the page on each pen-down.
    void noteSelectable(BasicResizeableItem *item);

    // The input clock in milliseconds (monotonic by default); tests drive it.
    void setClock(std::function<qint64()> clock);
    qint64 now() const { return m_clock(); }
    static qint64 monotonicMs();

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
    void setItemsSelectable(bool selectable);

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
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // A stroke: the window of the last accepted points, the anchor of the next segment and
    // the tail that follows the pen.
    struct StrokeState
    {
        QList<QPointF> rawPoints;
        QPointF anchor;
        QPointF control;
        qint64 lastAcceptMs = 0;
        SharpLineItem *tail = nullptr;
        QList<QGraphicsItem *> segments;
        // Made with the first segment; segments are born inside it, so that finishing a
        // stroke never moves items out of the page's top level (costly on a full page).
        PathItemGroup *group = nullptr;
    };

    void startStroke(const QPointF &p);
    void continueStroke(const QPointF &p);
    void addCurvePoint(const QPointF &p);
    void finishStroke();
    void discardStroke();
    void addCurvePointById(int id, const QPointF &p);
    void finishStrokeById(int id);
    void startStrokeById(int id, const QPointF &p);
    bool extendStroke(StrokeState &stroke, const QPointF &p);
    void addSegment(StrokeState &stroke, const QPointF &control, const QPointF &start, const QPointF &end);
    void eraseAt(int id, const QPointF &p);
    void eraseUnder(EraserItem *eraser);
    void forgetItem(QGraphicsItem *item);
    void removeEraser(int id);
    void removeAllErasers();
    void moveAndScaleView(const QList<QTouchEvent::TouchPoint> &points);
    void touchBegin(QTouchEvent *event);
    void touchUpdate(QTouchEvent *event);
    void touchEnd(QTouchEvent *event);
    void multiTouchBegin(QTouchEvent *event);
    void multiTouchUpdate(QTouchEvent *event);
    void multiTouchEnd(QTouchEvent *event);
    bool gestureWindowOpen() const;
    // The primary touch point drags a selected shape as the left mouse button does.
    void sendTouchAsMouse(QEvent::Type type, const QTouchEvent::TouchPoint &point);

    ResizeableRectItem *placeRectShape(ResizeableRectItem *item, const RectShapeItemState *state);

    QPointer<QGraphicsView> m_multiPenView;
    QPointer<QGraphicsView> m_boardView;
    QPointer<QGraphicsView> m_markView;
    QPointer<QGraphicsView> m_activeView;
    int m_inputMode = NormalInput;
    int m_multiPenMode = SingleBoard;
    QString m_currentPixmapFilePath;

    QList<QPointer<BasicResizeableItem>> m_selectable;
    std::function<qint64()> m_clock;
    bool m_mousePressed = false;
    QPointF m_pressPoint;
    QGraphicsItem *m_currentShape = nullptr;
    bool m_movingItem = false;
    bool m_touchActive = false;
    int m_trackedTouchId = -1;
    int m_touchCount = 0;
    bool m_gestureDecided = false;
    qint64 m_touchBeginMs = 0;
    bool m_gestureWindowStopped = false;
    bool m_touchMoved = false;
    int m_gestureWidth = 0;
    int m_lastGestureWidth = 0;
    int m_touchDragId = -1;
    QMap<int, EraserItem *> m_erasers;
    StrokeState m_stroke;
    PointItem *m_startDot = nullptr;
    QMap<int, StrokeState> m_strokesById;
};
