#include "PathItemGroup.h"

#include "BasicDrawingItem.h"
#include "LayeredInkEffect.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

#include <cstring>

namespace {

// 128 MB: a full-HD view crowded with ink needs a fraction of it (see bench_boardinput).
constexpr int InkCacheLimitKb = 128 * 1024;

void raiseCacheLimitOnce()
{
    static const bool done = [] {
        if (QPixmapCache::cacheLimit() < InkCacheLimitKb)
            QPixmapCache::setCacheLimit(InkCacheLimitKb);
        return true;
    }();
    Q_UNUSED(done);
}

struct Hasher
{
    quint64 h = 1469598103934665603ULL;
    template<typename T>
    void add(const T &v)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) {
            h ^= b;
            h *= 1099511628211ULL;
        }
    }
};

bool wholePixelsApart(const QTransform &a, const QTransform &b)
{
    if (a.type() == QTransform::TxProject || b.type() == QTransform::TxProject)
        return false;
    if (a.m11() != b.m11() || a.m12() != b.m12() || a.m21() != b.m21() || a.m22() != b.m22())
        return false;
    const qreal dx = a.dx() - b.dx();
    const qreal dy = a.dy() - b.dy();
    return qAbs(dx - qRound(dx)) < 1e-6 && qAbs(dy - qRound(dy)) < 1e-6;
}

} // namespace

PathItemGroup::PathItemGroup(QGraphicsItem *parent)
    : QGraphicsItemGroup(parent)
{
    raiseCacheLimitOnce();
}

PathItemGroup::~PathItemGroup()
{
    QPixmapCache::remove(m_cacheKey);
}

int PathItemGroup::inkCacheLimitKb()
{
    return InkCacheLimitKb;
}

void PathItemGroup::setInkCached(bool cached)
{
    if (cached == m_inkCached)
        return;
    // An unfinished stroke is no ink of the views' layers.
    if (!cached && LayeredInkEffect::of(this))
        setGraphicsEffect(nullptr);
    prepareGeometryChange();
    m_inkCached = cached;
    QPixmapCache::remove(m_cacheKey);
    m_cacheKey = QPixmapCache::Key();
    if (cached)
        updateInkRect();
    update();
}

QRectF PathItemGroup::boundingRect() const
{
    return m_inkCached ? m_inkRect : QGraphicsItemGroup::boundingRect();
}

void PathItemGroup::updateInkRect(const QGraphicsItem *leaving)
{
    const QRectF before = m_inkRect;
    QRectF rect;
    for (QGraphicsItem *child : childItems()) {
        if (child != leaving)
            rect |= child->mapRectToParent(child->boundingRect());
    }
    if (rect != m_inkRect) {
        prepareGeometryChange();
        m_inkRect = rect;
    }
    QPixmapCache::remove(m_cacheKey);
    m_cacheKey = QPixmapCache::Key();
    update();
    // The views' layers draw the stroke: its old and new extent change there.
    if (LayeredInkEffect *layered = LayeredInkEffect::of(this))
        layered->noteInkChanged(mapRectToScene(before | rect));
}

QVariant PathItemGroup::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (m_inkCached) {
        if (change == ItemChildAddedChange)
            updateInkRect();
        else if (change == ItemChildRemovedChange)
            updateInkRect(value.value<QGraphicsItem *>());
    }
    return QGraphicsItemGroup::itemChange(change, value);
}

void PathItemGroup::childInkChanged(const QGraphicsItem *child)
{
    QGraphicsItem *parent = child->parentItem();
    if (!parent || parent->type() != PathItemGroupType)
        return;
    auto *group = static_cast<PathItemGroup *>(parent);
    if (group->m_inkCached)
        group->updateInkRect();
}

bool PathItemGroup::drawsInk(const QTransform &world, const QPainter *painter, const QWidget *widget) const
{
    // Only a view's own painting; saves and the map render through the children.
    if (!m_inkCached || !widget || m_inkRect.isEmpty())
        return false;
    if (painter->device()->devicePixelRatioF() != 1.0 || world.type() == QTransform::TxProject)
        return false;
    const QRectF device = world.mapRect(m_inkRect);
    return device.width() * device.height() <= MaxCachedPixels;
}

bool PathItemGroup::inkDrawnByGroup(const QGraphicsItem *child, const QPainter *painter, const QWidget *widget)
{
    if (!widget)
        return false;
    QGraphicsItem *parent = child->parentItem();
    if (!parent || parent->type() != PathItemGroupType)
        return false;
    const auto *group = static_cast<const PathItemGroup *>(parent);
    if (!group->m_inkCached || !group->m_paintedFromCache || group->m_paintWidget != widget)
        return false;
    // The group is painted just before its children, on the same painter and transform.
    QTransform world = painter->worldTransform();
    if (!child->pos().isNull() || !child->transform().isIdentity() || child->rotation() != 0 || child->scale() != 1)
        world = child->itemTransform(group).inverted() * world;
    const QTransform &g = group->m_paintWorld;
    return qFuzzyCompare(world.m11(), g.m11()) && qFuzzyCompare(world.m12() + 1, g.m12() + 1) &&
           qFuzzyCompare(world.m21() + 1, g.m21() + 1) && qFuzzyCompare(world.m22(), g.m22()) &&
           qAbs(world.dx() - g.dx()) < 1e-6 && qAbs(world.dy() - g.dy()) < 1e-6;
}

quint64 PathItemGroup::inkSignature() const
{
    Hasher h;
    for (QGraphicsItem *child : childItems()) {
        h.add(reinterpret_cast<quintptr>(child));
        h.add(child->isVisible());
        h.add(child->opacity());
        const QRectF r = child->mapRectToParent(child->boundingRect());
        h.add(r.x());
        h.add(r.y());
        h.add(r.width());
        h.add(r.height());
        const int t = child->type();
        if (t == SingleCurvePathItemType || t == SharpLineItemType) {
            const QPen pen = static_cast<BasicDrawingItem *>(child)->pen();
            h.add(pen.color().rgba64());
            h.add(pen.widthF());
            h.add(int(pen.style()));
            h.add(int(pen.capStyle()));
            h.add(int(pen.joinStyle()));
        }
    }
    return h.h;
}

void PathItemGroup::paintChildren(QPainter *painter, const QTransform &base) const
{
    QStyleOptionGraphicsItem option;
    for (QGraphicsItem *child : childItems()) {
        if (!child->isVisible() || child->opacity() <= 0.0)
            continue;
        option.exposedRect = child->boundingRect();
        option.rect = option.exposedRect.toAlignedRect();
        painter->save();
        painter->setWorldTransform(child->itemTransform(this) * base);
        painter->setOpacity(child->opacity());
        // No widget: the child paints its own ink here.
        child->paint(painter, &option, nullptr);
        painter->restore();
    }
}

void PathItemGroup::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsItemGroup::paint(painter, option, widget);
    const QTransform world = painter->worldTransform();
    m_paintWidget = widget;
    m_paintWorld = world;
    m_paintedFromCache = false;
    if (!drawsInk(world, painter, widget))
        return;
    const quint64 signature = inkSignature();
    QPixmap pix;
    QPoint topLeft;
    if (signature == m_cacheSignature && widget == m_cacheWidget && wholePixelsApart(world, m_cacheTransform) &&
        QPixmapCache::find(m_cacheKey, &pix)) {
        topLeft = m_cacheTopLeft +
                  QPoint(qRound(world.dx() - m_cacheTransform.dx()), qRound(world.dy() - m_cacheTransform.dy()));
    } else {
        // A new zoom is painted directly until it is seen twice: a pinch changes it every
        // frame, and rendering the pixmaps then would only add to each frame.
        const bool sameZoom = widget == m_lastWidget && world.m11() == m_lastWorld.m11() &&
                              world.m12() == m_lastWorld.m12() && world.m21() == m_lastWorld.m21() &&
                              world.m22() == m_lastWorld.m22();
        m_lastWidget = widget;
        m_lastWorld = world;
        if (!sameZoom)
            return;
        const QRect deviceRect = world.mapRect(m_inkRect).toAlignedRect().adjusted(-1, -1, 1, 1);
        QImage image(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            // A whole-pixel shift keeps the ink on the same sub-pixel grid as direct painting.
            paintChildren(&p, world * QTransform::fromTranslate(-deviceRect.left(), -deviceRect.top()));
        }
        pix = QPixmap::fromImage(std::move(image));
        QPixmapCache::remove(m_cacheKey);
        m_cacheKey = QPixmapCache::insert(pix);
        m_cacheWidget = widget;
        m_cacheTransform = world;
        m_cacheTopLeft = deviceRect.topLeft();
        m_cacheSignature = signature;
        topLeft = deviceRect.topLeft();
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(topLeft, pix);
    painter->restore();
    m_paintedFromCache = true;
}
