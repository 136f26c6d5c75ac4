#include "InkLayer.h"

#include "BoardScene.h"
#include "FinishedInk.h"
#include "InkRenderer.h"
#include "InkWalk.h"
#include "LayeredInkEffect.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace {
// Painting may render missing tiles for this long when older ones could stand in.
constexpr qint64 SyncBudgetMs = 4;
// A pass of the event loop renders tiles for about this long.
constexpr qint64 RefineBudgetMs = 8;
// A new zoom or phase is rendered once it has held this long (a pinch changes it every frame).
constexpr int SettleDelayMs = 80;

} // namespace

InkLayer::InkLayer(QGraphicsView *view)
    : QObject(view)
    , m_view(view)
{
    registerDevice(view->viewport());
    m_refineTimer.setSingleShot(true);
    connect(&m_refineTimer, &QTimer::timeout, this, &InkLayer::refine);
    view->installEventFilter(this);
    m_viewport = view->viewport();
    m_viewport->installEventFilter(this);
}

InkLayer::~InkLayer() = default;

void InkLayer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    release();
    m_view->viewport()->update();
}

void InkLayer::attach(QGraphicsScene *scene)
{
    release();
    if (m_ink)
        disconnect(m_ink, nullptr, this, nullptr);
    m_scene = scene;
    auto *board = qobject_cast<BoardScene *>(scene);
    m_ink = board ? board->finishedInk() : nullptr;
    if (!m_ink)
        return;
    connect(m_ink, &FinishedInk::inkChanged, this, &InkLayer::onInkChanged);
    connect(m_ink, &FinishedInk::inkReset, this, &InkLayer::onInkReset);
    m_ink->activate();
    // Sorting the page marked the layered items; nothing is pending for the empty tiles.
    m_pending.clear();
}

void InkLayer::release()
{
    m_refineTimer.stop();
    m_current = InkTiles();
    m_previous = InkTiles();
    m_overview = InkTiles();
    m_pending.clear();
}

bool InkLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Hide)
        release();
    if (event->type() == QEvent::Paint && !m_itemsPass && watched == m_viewport) {
        m_walkedLastFrame = -1;
        if (paintFrame(static_cast<QPaintEvent *>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool InkLayer::paintFrame(QPaintEvent *event)
{
    if (!m_enabled || !m_splitFrames)
        return false;
    QGraphicsScene *scene = m_view->scene();
    auto *page = qobject_cast<BaseScene *>(scene);
    if (!page)
        return false;
    if (scene != m_scene)
        attach(scene);
    if (!m_ink)
        return false;
    // What the view would paint itself besides the page: one pass.
    if (m_view->backgroundBrush().style() != Qt::NoBrush || m_view->foregroundBrush().style() != Qt::NoBrush ||
        scene->foregroundBrush().style() != Qt::NoBrush || (m_view->cacheMode() & QGraphicsView::CacheBackground) ||
        !m_view->rubberBandRect().isEmpty())
        return false;
    const QTransform view = m_view->viewportTransform();
    if (view.type() > QTransform::TxScale || view.m11() != view.m22() || view.m11() <= 0 ||
        m_viewport->devicePixelRatioF() != 1.0)
        return false;
    const QRegion region = event->region();
    if (region.isEmpty())
        return false;
    QVector<QRect> walk;
    if (!InkWalk::rects(scene, view, region.boundingRect(), &walk))
        return false;
    // The page and the tiles, everywhere.
    {
        QPainter painter(m_viewport);
        painter.setRenderHints(painter.renderHints(), false);
        painter.setRenderHints(m_view->renderHints(), true);
        painter.setWorldTransform(view);
        page->drawPageBackground(&painter, m_view->mapToScene(region.boundingRect()).boundingRect());
        endFrame(&painter);
    }
    // The view paints its items where they are. A frame without any still has the view paint
    // one pixel, for the bookkeeping of its item painting (polishing new items, closing
    // updates of the whole scene).
    QVector<QRegion> parts;
    for (const QRect &rect : qAsConst(walk)) {
        const QRegion part = region & rect;
        if (!part.isEmpty())
            parts.append(part);
    }
    if (parts.isEmpty())
        parts.append(QRegion(QRect(region.begin()->topLeft(), QSize(1, 1))));
    qint64 walked = 0;
    m_itemsPass = true;
    for (const QRegion &part : qAsConst(parts)) {
        QPaintEvent items(part);
        QCoreApplication::sendEvent(m_viewport, &items);
        const QRect bounds = part.boundingRect();
        walked += qint64(bounds.width()) * bounds.height();
    }
    m_itemsPass = false;
    m_walkedLastFrame = walked;
    return true;
}

void InkLayer::onInkChanged(const QRectF &sceneRect, LayeredInkEffect *added)
{
    if (m_current.count() == 0 && m_previous.count() == 0 && m_overview.count() == 0)
        return;
    m_pending.append(Pending{sceneRect, added});
    if (m_current.isValid()) {
        const QRectF device = m_current.toTiles().mapRect(sceneRect).translated(m_offset);
        m_view->viewport()->update(device.toAlignedRect().adjusted(-2, -2, 2, 2));
    }
}

void InkLayer::onInkReset()
{
    const InkTiles key = m_current;
    release();
    if (key.isValid())
        m_current = InkTiles(key.scale(), key.phase());
    m_view->viewport()->update();
}

void InkLayer::switchKey(qreal scale, const QPointF &phase)
{
    if (m_previous.matches(scale, phase)) {
        // Back to the last zoom: its tiles are still good.
        std::swap(m_current, m_previous);
        return;
    }
    // The old tiles stand in while the new ones are rendered: keep the set that was whole.
    if (m_current.isValid() && (m_current.covers(m_lastVisible) || m_previous.count() == 0))
        m_previous = std::move(m_current);
    m_current = InkTiles(scale, phase);
    if (m_overview.matches(scale, phase)) {
        for (const QPoint &cell : m_overview.cells())
            m_current.put(cell, *m_overview.tile(cell));
    }
    scheduleRefine(SettleDelayMs);
}

void InkLayer::scheduleRefine(int delayMs)
{
    if (!m_refineTimer.isActive() || delayMs > 0)
        m_refineTimer.start(delayMs);
}

bool InkLayer::isOnTop(QGraphicsItem *item, const QSet<QGraphicsItem *> &joining) const
{
    const QList<QGraphicsItem *> over =
        m_scene->items(item->sceneBoundingRect(), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    for (QGraphicsItem *other : over) {
        if (other->topLevelItem() == item)
            return true;
        if (!other->parentItem() && !joining.contains(other) && FinishedInk::isLayered(other))
            return false;
    }
    return true;
}

void InkLayer::redraw(InkTiles &tiles, const QRectF &sceneRect, const QSet<QGraphicsItem *> &leaveOut)
{
    if (!tiles.isValid() || tiles.count() == 0)
        return;
    const QRectF changed = tiles.toTiles().mapRect(sceneRect).adjusted(-2, -2, 2, 2);
    const QRect changedPixels = changed.toAlignedRect();
    const QVector<QPoint> cells = InkTiles::cellsIn(changed);
    for (const QPoint &cell : cells) {
        QImage *image = tiles.tile(cell);
        if (!image)
            continue;
        if (image->isNull()) {
            // A tile without ink is rendered again when shown.
            tiles.drop(cell);
            continue;
        }
        const QRect cellRect = InkTiles::cellRect(cell);
        const QRect area = changedPixels & cellRect;
        const QRect local = area.translated(-cellRect.topLeft());
        QPainter painter(image);
        painter.setRenderHints(m_view->renderHints());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(local, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(local);
        const QTransform toImage = tiles.toTiles() * QTransform::fromTranslate(-cellRect.left(), -cellRect.top());
        InkRenderer::paintLayered(&painter, m_scene, InkRenderer::sceneArea(area, tiles.toTiles()), toImage, leaveOut);
    }
}

void InkLayer::drawOver(InkTiles &tiles, const QList<QGraphicsItem *> &items)
{
    if (!tiles.isValid() || tiles.count() == 0)
        return;
    for (QGraphicsItem *item : items) {
        const QRectF extent = tiles.toTiles().mapRect(item->sceneBoundingRect()).adjusted(-2, -2, 2, 2);
        const QVector<QPoint> cells = InkTiles::cellsIn(extent);
        for (const QPoint &cell : cells) {
            QImage *image = tiles.tile(cell);
            if (!image)
                continue;
            if (image->isNull()) {
                tiles.drop(cell);
                continue;
            }
            const QRect cellRect = InkTiles::cellRect(cell);
            QPainter painter(image);
            painter.setRenderHints(m_view->renderHints());
            InkRenderer::paintItem(&painter, item,
                                   tiles.toTiles() * QTransform::fromTranslate(-cellRect.left(), -cellRect.top()));
        }
    }
}

// A finished stroke joins on top of the layer: it is drawn over the tiles as a full render
// would draw it last. Anything else (ink gone or changed, ink joining under other layered
// ink) renders the changed area again.
void InkLayer::applyPending()
{
    if (m_pending.isEmpty() || !m_scene)
        return;
    const QVector<Pending> pending = std::move(m_pending);
    m_pending.clear();
    QSet<QGraphicsItem *> joining;
    QRectF joiningArea;
    for (const Pending &change : pending) {
        if (change.added && change.added->item()->scene() == m_scene) {
            joining.insert(change.added->item());
            joiningArea |= change.sceneRect;
        }
    }
    for (bool again = true; again;) {
        again = false;
        for (auto it = joining.begin(); it != joining.end();) {
            if (isOnTop(*it, joining)) {
                ++it;
            } else {
                it = joining.erase(it);
                again = true;
            }
        }
    }
    QList<QGraphicsItem *> over;
    if (!joining.isEmpty()) {
        const QList<QGraphicsItem *> ordered =
            m_scene->items(joiningArea, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder);
        for (QGraphicsItem *item : ordered) {
            if (joining.contains(item))
                over.append(item);
        }
    }
    QRectF changedArea;
    for (const Pending &change : pending) {
        changedArea |= change.sceneRect;
        const bool drawnOver = change.added && joining.contains(change.added->item());
        if (!drawnOver) {
            redraw(m_current, change.sceneRect, joining);
            if (!m_overview.matches(m_current.scale(), m_current.phase()))
                redraw(m_overview, change.sceneRect, joining);
        }
        // The tiles of the last zoom only stand in: those with stale ink go.
        if (m_previous.isValid()) {
            const QVector<QPoint> cells =
                InkTiles::cellsIn(m_previous.toTiles().mapRect(change.sceneRect).adjusted(-2, -2, 2, 2));
            for (const QPoint &cell : cells)
                m_previous.drop(cell);
        }
        ++m_updatedLastFrame;
    }
    drawOver(m_current, over);
    if (!m_overview.matches(m_current.scale(), m_current.phase())) {
        drawOver(m_overview, over);
    } else {
        // The overview shares the current tiles' images: take them again.
        const QVector<QPoint> cells =
            InkTiles::cellsIn(m_overview.toTiles().mapRect(changedArea).adjusted(-2, -2, 2, 2));
        for (const QPoint &cell : cells) {
            if (QImage *image = m_current.tile(cell))
                m_overview.put(cell, *image);
            else
                m_overview.drop(cell);
        }
    }
}

void InkLayer::renderCell(InkTiles &tiles, const QPoint &cell)
{
    const QImage image =
        InkRenderer::renderTile(m_scene, InkTiles::cellRect(cell), tiles.toTiles(), m_view->renderHints());
    tiles.put(cell, image);
    if (&tiles == &m_current && m_overview.matches(m_current.scale(), m_current.phase()))
        m_overview.put(cell, image);
}

void InkLayer::renderCells(InkTiles &tiles, const QVector<QPoint> &cells)
{
    QRect bounds;
    for (const QPoint &cell : cells)
        bounds |= InkTiles::cellRect(cell);
    // Scattered cells are rendered one by one.
    const qint64 cellPixels = qint64(InkTiles::Size) * InkTiles::Size;
    if (qint64(bounds.width()) * bounds.height() > 2 * cellPixels * cells.size()) {
        for (const QPoint &cell : cells)
            renderCell(tiles, cell);
        return;
    }
    const QImage area = InkRenderer::renderTile(m_scene, bounds, tiles.toTiles(), m_view->renderHints());
    const bool shared = &tiles == &m_current && m_overview.matches(m_current.scale(), m_current.phase());
    for (const QPoint &cell : cells) {
        const QRect rect = InkTiles::cellRect(cell);
        QImage image;
        if (!area.isNull() && InkRenderer::hasLayeredInk(m_scene, InkRenderer::sceneArea(rect, tiles.toTiles())))
            image = area.copy(rect.translated(-bounds.topLeft()));
        tiles.put(cell, image);
        if (shared)
            m_overview.put(cell, image);
    }
}

InkTiles *InkLayer::standIn(const QPoint &cell)
{
    const QRectF area = m_current.sceneRectOf(cell);
    if (m_previous.isValid() && m_previous.covers(m_previous.toTiles().mapRect(area)))
        return &m_previous;
    // Beyond the page the overview has nothing to show.
    if (m_overview.isValid() && m_overview.covers(m_overview.toTiles().mapRect(area & m_overviewArea)))
        return &m_overview;
    return nullptr;
}

void InkLayer::drawScaled(QPainter *painter, InkTiles &source, const QRegion &region)
{
    const QTransform toDevice = m_current.toTiles() * QTransform::fromTranslate(m_offset.x(), m_offset.y());
    const QRectF area = toDevice.inverted().mapRect(QRectF(region.boundingRect()));
    painter->save();
    painter->setClipRegion(region, Qt::IntersectClip);
    QTransform sourceToDevice = source.toTiles().inverted() * toDevice;
    if (source.scale() == m_current.scale()) {
        // A pan by a fraction of a pixel: the old tiles to the nearest whole pixel, unscaled.
        sourceToDevice = QTransform::fromTranslate(qRound(sourceToDevice.dx()), qRound(sourceToDevice.dy()));
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Scaled tiles meet at fractions of a pixel: without antialiasing each pixel of a
        // seam is drawn once (no lighter lines) and faster.
        painter->setRenderHint(QPainter::Antialiasing, false);
    }
    painter->setTransform(sourceToDevice);
    const QVector<QPoint> cells = InkTiles::cellsIn(source.toTiles().mapRect(area));
    for (const QPoint &cell : cells) {
        const QImage *image = source.tile(cell);
        if (image && !image->isNull())
            painter->drawImage(InkTiles::cellRect(cell).topLeft(), *image);
    }
    painter->restore();
}

void InkLayer::drawInk(QPainter *painter, const QRectF &exposed)
{
    if (m_itemsPass) {
        // The tiles are drawn already: only the walk skips the layered items.
        LayeredInkEffect::beginSkipping(painter);
        return;
    }
    m_renderedLastFrame = 0;
    m_approximatedLastFrame = 0;
    m_updatedLastFrame = 0;
    if (!m_enabled)
        return;
    QGraphicsScene *scene = m_view->scene();
    if (scene != m_scene)
        attach(scene);
    if (!m_ink)
        return;
    // Only a plain zoom and pan on a device of whole pixels; otherwise the items paint themselves.
    const QTransform view = m_view->viewportTransform();
    if (view.type() > QTransform::TxScale || view.m11() != view.m22() || view.m11() <= 0 ||
        painter->device()->devicePixelRatioF() != 1.0)
        return;
    const QPointF whole(qFloor(view.dx()), qFloor(view.dy()));
    const QPointF phase(view.dx() - whole.x(), view.dy() - whole.y());
    const bool keyChanged = !m_current.matches(view.m11(), phase);
    if (keyChanged)
        switchKey(view.m11(), phase);
    m_offset = whole.toPoint();
    applyPending();

    const QRect viewport = m_view->viewport()->rect();
    m_lastVisible = viewport.translated(-m_offset);
    const QRect device = view.mapRect(exposed).toAlignedRect().adjusted(-1, -1, 1, 1) & viewport;
    const QVector<QPoint> cells = InkTiles::cellsIn(QRectF(device.translated(-m_offset)));
    QElapsedTimer clock;
    clock.start();
    const bool settling = keyChanged || m_refineTimer.isActive();
    bool missing = false;
    QRegion fromPrevious;
    QRegion fromOverview;
    // Cells nothing can stand in for are rendered now, in one pass when they are many (the
    // first frame of a page).
    QVector<QPoint> unbacked;
    for (const QPoint &cell : cells) {
        if (!m_current.has(cell) && !standIn(cell))
            unbacked.append(cell);
    }
    if (unbacked.size() >= 4) {
        renderCells(m_current, unbacked);
        m_renderedLastFrame += unbacked.size();
    }
    painter->save();
    painter->resetTransform();
    for (const QPoint &cell : cells) {
        InkTiles *source = nullptr;
        if (!m_current.has(cell)) {
            source = standIn(cell);
            if (!source || (!settling && clock.elapsed() < SyncBudgetMs)) {
                renderCell(m_current, cell);
                ++m_renderedLastFrame;
            }
        }
        if (const QImage *image = m_current.tile(cell)) {
            if (!image->isNull())
                painter->drawImage(InkTiles::cellRect(cell).topLeft() + m_offset, *image);
        } else {
            (source == &m_previous ? fromPrevious : fromOverview) += InkTiles::cellRect(cell).translated(m_offset);
            ++m_approximatedLastFrame;
            missing = true;
        }
    }
    painter->restore();
    if (!fromPrevious.isEmpty())
        drawScaled(painter, m_previous, fromPrevious);
    if (!fromOverview.isEmpty())
        drawScaled(painter, m_overview, fromOverview);
    const int visibleCells = InkTiles::cellsIn(QRectF(m_lastVisible)).size();
    m_current.trim(m_lastVisible.adjusted(-viewport.width(), -viewport.height(), viewport.width(), viewport.height()),
                   2 * visibleCells + 8);
    if (missing)
        scheduleRefine(keyChanged ? SettleDelayMs : 0);
    else if (!m_refineTimer.isActive() && (!m_overview.isValid() || m_previous.isValid()))
        scheduleRefine(SettleDelayMs);
    LayeredInkEffect::beginSkipping(painter);
}

void InkLayer::endFrame(QPainter *painter)
{
    LayeredInkEffect::endSkipping(painter);
}

QVector<QPoint> InkLayer::missingVisibleCells() const
{
    QVector<QPoint> missing;
    if (!m_current.isValid())
        return missing;
    const QVector<QPoint> cells = InkTiles::cellsIn(QRectF(m_lastVisible));
    for (const QPoint &cell : cells) {
        if (!m_current.has(cell))
            missing.append(cell);
    }
    return missing;
}

bool InkLayer::isSettled() const
{
    return m_current.isValid() && missingVisibleCells().isEmpty() && m_pending.isEmpty();
}

void InkLayer::ensureOverview()
{
    if (m_overview.isValid() || !m_scene)
        return;
    QRectF area = m_scene->sceneRect();
    if (area.isEmpty())
        return;
    const qreal scale = qMin<qreal>(1.0, OverviewSide / qMax(area.width(), area.height()));
    m_overview = InkTiles(scale, QPointF(0, 0));
    m_overviewArea = area;
    if (m_current.matches(scale, QPointF(0, 0))) {
        for (const QPoint &cell : m_current.cells())
            m_overview.put(cell, *m_current.tile(cell));
    }
}

void InkLayer::refine()
{
    if (!m_enabled || !m_scene || !m_ink || !m_view->isVisible())
        return;
    QElapsedTimer clock;
    clock.start();
    applyPending();
    QRegion repaint;
    const QVector<QPoint> missing = missingVisibleCells();
    int done = 0;
    for (const QPoint &cell : missing) {
        if (clock.elapsed() >= RefineBudgetMs)
            break;
        renderCell(m_current, cell);
        repaint += InkTiles::cellRect(cell).translated(m_offset);
        ++done;
        ++m_refinedTiles;
    }
    bool more = done < missing.size();
    if (!more) {
        // The view is whole at its zoom: the stand-ins go, the overview is filled in.
        m_previous = InkTiles();
        ensureOverview();
        if (m_overview.isValid() && !m_overview.matches(m_current.scale(), m_current.phase())) {
            const QVector<QPoint> cells = InkTiles::cellsIn(m_overview.toTiles().mapRect(m_overviewArea));
            for (const QPoint &cell : cells) {
                if (m_overview.has(cell))
                    continue;
                if (clock.elapsed() >= RefineBudgetMs) {
                    more = true;
                    break;
                }
                renderCell(m_overview, cell);
                ++m_refinedTiles;
            }
        }
    }
    if (!repaint.isEmpty())
        m_view->viewport()->update(repaint);
    m_longestRefineMs = qMax(m_longestRefineMs, clock.nsecsElapsed() / 1e6);
    if (more)
        scheduleRefine(0);
}

void InkLayer::settle()
{
    while (m_enabled && m_ink && !missingVisibleCells().isEmpty()) {
        applyPending();
        for (const QPoint &cell : missingVisibleCells())
            renderCell(m_current, cell);
    }
    m_view->viewport()->update();
}

InkLayer::Stats InkLayer::stats() const
{
    Stats s;
    s.tiles = m_current.count() + m_previous.count() + m_overview.count();
    s.bytes = m_current.bytes() + m_previous.bytes();
    // Images shared by the overview and the current tiles count once.
    if (!m_overview.matches(m_current.scale(), m_current.phase()))
        s.bytes += m_overview.bytes();
    s.renderedLastFrame = m_renderedLastFrame;
    s.approximatedLastFrame = m_approximatedLastFrame;
    s.updatedLastFrame = m_updatedLastFrame;
    s.longestRefineMs = m_longestRefineMs;
    s.refinedTiles = m_refinedTiles;
    s.walkedLastFrame = m_walkedLastFrame;
    return s;
}
