#include "WindowLook.h"

#include "CompositingManager.h"
#include "ScreenGeometry.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QRegion>
#include <QVariant>
#include <QWidget>

namespace {
const char *const kShapedProperty = "_brasko_shaped";

// Keeps a window's mask on its painted shape. At show the layout is done and the shape is taken
// at once, before the window is mapped; a resize, style or layout change is seen here before
// the window and its layout have handled it, so the shape is taken after them (and before the
// repaint, which waits behind it in the queue).
class ShapeKeeper : public QObject
{
public:
    explicit ShapeKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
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
    QWidget *m_window;
    bool m_pending = false;
};
} // namespace

void WindowLook::setTranslucent(QWidget *window)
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
    new ShapeKeeper(window);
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
    QRegion shape = paintedRegion(window);
    // An empty mask would mean none (the whole window): keep one pixel instead.
    if (shape.isEmpty())
        shape = QRegion(0, 0, 1, 1);
    if (shape != window->mask())
        window->setMask(shape);
}

void WindowLook::centreOnScreen(QWidget *window)
{
    const QRect screen = ScreenGeometry::primaryScreenAvailableGeometry();
    if (!window || !screen.isValid())
        return;
    const QSize size = window->frameGeometry().size();
    window->move(screen.left() + (screen.width() - size.width()) / 2,
                 screen.top() + (screen.height() - size.height()) / 2);
}
