#pragma once

#include "BaseScene.h"
#include "SceneState.h"

#include <QGraphicsView>
#include <QPointer>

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

    QString currentPixmapFilePath() const { return m_currentPixmapFilePath; }

signals:
    void sceneMoveAndScale(bool b = false);
    void sceneMoveAndScaleValue(double x, double y, double scale);

public slots:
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

private:
    ResizeableRectItem *placeRectShape(ResizeableRectItem *item, const RectShapeItemState *state);

    QPointer<QGraphicsView> m_multiPenView;
    QPointer<QGraphicsView> m_boardView;
    QPointer<QGraphicsView> m_markView;
    QPointer<QGraphicsView> m_activeView;
    int m_inputMode = NormalInput;
    int m_multiPenMode = SingleBoard;
    QString m_currentPixmapFilePath;
};
