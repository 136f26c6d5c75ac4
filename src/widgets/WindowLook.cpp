#include "WindowLook.h"

#include "BarsOnTop.h"
#include "CompositingManager.h"
#include "ScreenGeometry.h"

#include <QBitmap>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QVariant>
#include <QWidget>

namespace {
const char *const kShapedProperty = "_brasko_shaped";
const char *const kShapingProperty = "_brasko_shaping";
const char *const kCentredProperty = "_brasko_centred";

// Keeps a window's mask on its painted shape. At show the layout is done and the shape is taken
// at once, before the window is mapped; a resize, style or layout change is seen here before
// the window and its layout have handled it, so the shape is taken after them (and before the
// repaint, which waits behind it in the queue). It also paints the face of the window's tap
// areas before the window paints (on the screen and for the shape alike).
class ShapeKeeper : public QObject
{
public:
    ShapeKeeper(QWidget *window, const QList<QWidget *> &areas, int radius)
        : QObject(window)
        , m_window(window)
        , m_radius(radius)
    {
        for (QWidget *area : areas)
            m_areas << area;
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            paintFaces();
            break;
        case QEvent::Show:
            WindowLook::updateShape(m_window);
            break;
        case QEvent::Resize:
        case QEvent::StyleChange:
        case QEvent::LayoutRequest:
            if (m_window->isVisible() && !m_pending) {
                m_pending = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_pending = false;
                        if (m_window->isVisible())
                            WindowLook::updateShape(m_window);
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Unsmoothed: a shape is one bit deep, and its edge then shows the face, not the window's
    // own background.
    void paintFaces()
    {
        if (m_areas.isEmpty())
            return;
        QPainter painter(m_window);
        painter.setPen(Qt::NoPen);
        painter.setBrush(WindowLook::barFace());
        for (const QPointer<QWidget> &area : m_areas) {
            if (!area || (area != m_window && !area->isVisibleTo(m_window)))
                continue;
            const QRect r(area == m_window ? QPoint(0, 0) : area->mapTo(m_window, QPoint(0, 0)), area->size());
            const int radius = qMin(m_radius, qMin(r.width(), r.height()) / 2);
            painter.drawRoundedRect(r, radius, radius);
        }
    }

    QWidget *m_window;
    QList<QPointer<QWidget>> m_areas;
    int m_radius;
    bool m_pending = false;
};
} // namespace

void WindowLook::setTranslucent(QWidget *window)
{
    setTranslucent(window, {}, 0);
}

void WindowLook::setTranslucent(QWidget *window, const QList<QWidget *> &areas, int radius)
{
    if (!window)
        return;
    if (CompositingManager::isRunning()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    if (window->property(kShapedProperty).toBool())
        return;
    window->setProperty(kShapedProperty, true);
    new ShapeKeeper(window, areas, radius);
}

QColor WindowLook::barFace()
{
    return QColor(70, 81, 92);
}

QRegion WindowLook::paintedRegion(QWidget *w)
{
    if (w->width() <= 0 || w->height() <= 0)
        return QRegion();
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without the window's own background: only what the window and its children paint. The
    // shape in place may not cut it (render would also shift the picture to the mask's corner).
    w->render(&image, QPoint(), QRegion(w->rect()), QWidget::DrawChildren | QWidget::IgnoreMask);
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

void WindowLook::updateShape(QWidget *window)
{
    if (!window || !window->isWindow() || !window->property(kShapedProperty).toBool())
        return;
    // Rendering first delivers the window's pending move and resize events, whose handlers may
    // ask for the shape again: the render under way takes them in.
    if (window->property(kShapingProperty).toBool())
        return;
    window->setProperty(kShapingProperty, true);
    QRegion shape = paintedRegion(window);
    window->setProperty(kShapingProperty, false);
    // An empty mask would mean none (the whole window): keep one pixel instead.
    if (shape.isEmpty())
        shape = QRegion(0, 0, 1, 1);
    if (shape != window->mask())
        window->setMask(shape);
}

void WindowLook::centreOnScreen(QWidget *window)
{
    if (!window || !ScreenGeometry::primaryScreenAvailableGeometry().isValid())
        return;
    const QRect screen = ScreenGeometry::primaryScreenAvailableGeometry();
    const QRect centred(ScreenGeometry::centredOnScreen(window->frameGeometry().size()), window->frameGeometry().size());
    window->move(BarsOnTop::clearOf(centred, screen));
}

namespace {
// Centres its window at each show: the show event comes after a dialog has taken its size and
// placed itself, and before the window is mapped.
class ShowCentrer : public QObject
{
public:
    explicit ShowCentrer(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            WindowLook::centreOnScreen(static_cast<QWidget *>(watched));
        return false;
    }
};
} // namespace

void WindowLook::centreWhenShown(QWidget *window)
{
    if (!window || window->property(kCentredProperty).toBool())
        return;
    window->setProperty(kCentredProperty, true);
    new ShowCentrer(window);
}
