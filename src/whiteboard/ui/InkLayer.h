#pragma once

#include "FinishedInk.h"
#include "InkTiles.h"
#include "ViewInk.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QTimer>
#include <QVector>

class LayeredInkEffect;
class QGraphicsScene;
class QGraphicsView;
class QPaintEvent;
class QPainter;

// A view's layer of finished ink. The page's finished strokes (see FinishedInk) are rendered
// once into tiles for the view's zoom and drawn over the page background, so that a frame
// costs what the screen shows: the view's item walk skips them. The tiles follow changes of
// the ink (a stroke ends, the eraser takes ink away) by re-rendering only the changed area.
// After a zoom or a pan by a fraction of a pixel the tiles of the last settled zoom (or of
// the page overview) are drawn scaled until the new ones are rendered, a few per pass of the
// event loop. A frame is painted in two passes: the page background and the tiles over the
// whole exposed area, then the view's own painting only around the items the layer does not
// hold (see InkWalk), so that the view's walk over the scene's items does not visit the
// thousands of layered ones. A view with its own background or foreground brush, a background
// cache or a rubber band is painted in one pass. Memory: tiles of the screen and a margin at
// one zoom, those of the last zoom, and an overview of the page of at most OverviewSide
// pixels a side; all dropped while the view is hidden or shows another page.
class InkLayer
    : public QObject
    , public ViewInk
{
    Q_OBJECT
public:
    static constexpr int OverviewSide = 2048;

    explicit InkLayer(QGraphicsView *view);
    ~InkLayer() override;

    // From the scene's background: draws the ink within exposed (scene coordinates) and has
    // the layered items skipped until endFrame.
    void drawInk(QPainter *painter, const QRectF &exposed) override;
    // From the scene's foreground.
    void endFrame(QPainter *painter) override;
    bool backgroundDrawn() const override { return m_itemsPass; }

    // Off: the view paints every item itself (the tiles are dropped).
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Off: frames are painted in one pass, the view walking every item (for comparisons).
    void setSplitFrames(bool split) { m_splitFrames = split; }
    // Drops every tile.
    void release();
    // Renders every tile the view lacks now (tests, benches).
    void settle();
    // Whether the shown area has all its tiles at the view's zoom.
    bool isSettled() const;

    struct Stats
    {
        int tiles = 0;
        qint64 bytes = 0;
        int renderedLastFrame = 0;     // tiles rendered while painting
        int approximatedLastFrame = 0; // tiles drawn scaled from other ones
        int updatedLastFrame = 0;      // ink changes applied to tiles
        double longestRefineMs = 0;    // longest pass of the event loop spent rendering
        int refinedTiles = 0;          // tiles rendered by passes of the event loop
        qint64 walkedLastFrame = -1;   // viewport pixels where the view walked its items (-1: all)
    };
    Stats stats() const;
    void resetLongestRefine()
    {
        m_longestRefineMs = 0;
        m_refinedTiles = 0;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onInkChanged(const QRectF &sceneRect, LayeredInkEffect *added);
    void onInkReset();
    void refine();

private:
    struct Pending
    {
        QRectF sceneRect;
        QPointer<LayeredInkEffect> added;
    };

    void attach(QGraphicsScene *scene);
    // Paints the frame in two passes; false when the view paints it in one.
    bool paintFrame(QPaintEvent *event);
    void switchKey(qreal scale, const QPointF &phase);
    void applyPending();
    // Renders the area again, leaving out the items drawn over it next.
    void redraw(InkTiles &tiles, const QRectF &sceneRect, const QSet<QGraphicsItem *> &leaveOut);
    // Draws items (bottom first) over the tiles they meet.
    void drawOver(InkTiles &tiles, const QList<QGraphicsItem *> &items);
    // Whether no layered item but those of joining lies above item and meets it.
    bool isOnTop(QGraphicsItem *item, const QSet<QGraphicsItem *> &joining) const;
    void renderCell(InkTiles &tiles, const QPoint &cell);
    // Renders cells in one pass over their bounds (a stroke over several is painted once).
    void renderCells(InkTiles &tiles, const QVector<QPoint> &cells);
    // Tiles that may stand in for a missing cell: the last zoom's or the overview's, or none.
    InkTiles *standIn(const QPoint &cell);
    // Draws source's tiles scaled to the view within region (device pixels).
    void drawScaled(QPainter *painter, InkTiles &source, const QRegion &region);
    QRect visibleTileRect() const;
    QVector<QPoint> missingVisibleCells() const;
    void ensureOverview();
    void scheduleRefine(int delayMs);

    QGraphicsView *m_view;
    QPointer<QWidget> m_viewport; // the one painted in two passes
    QPointer<QGraphicsScene> m_scene;
    QPointer<FinishedInk> m_ink;
    bool m_enabled = true;
    InkTiles m_current;
    InkTiles m_previous;
    InkTiles m_overview;
    QRectF m_overviewArea;
    QVector<Pending> m_pending;
    QTimer m_refineTimer;
    QPoint m_offset; // whole device pixels between tile space and the viewport
    QRect m_lastVisible;
    double m_longestRefineMs = 0;
    int m_refinedTiles = 0;
    int m_renderedLastFrame = 0;
    int m_approximatedLastFrame = 0;
    int m_updatedLastFrame = 0;
    qint64 m_walkedLastFrame = -1;
    bool m_itemsPass = false;
    bool m_splitFrames = true;
};
