#include "MenuWidget.h"

#include "ScreenGeometry.h"
#include "WindowLook.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The window-class drop shadow is dropped once per process, at the first native window.
bool s_shadowHandled = false;
} // namespace

MenuWidget::MenuWidget(QWidget *parent)
    : QMenu(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    WindowLook::setTranslucent(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("CustomMenu"));
    m_layout = new QVBoxLayout;
    m_layout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_layout);
}

void MenuWidget::addItem(const QIcon &icon, const QString &text, const QObject *receiver, const char *member,
                         const QKeySequence &shortcut)
{
    Q_UNUSED(shortcut)
    auto *button = new QToolButton(this);
    button->setMinimumSize(291, 50);
    button->setIcon(icon);
    button->setIconSize(QSize(25, 25));
    button->setText(QStringLiteral(" ") + text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setStyleSheet(
        QStringLiteral("padding-left:40px;background: transparent;font-size:26px;font-family:Microsoft YaHei;"
                       "font-weight:400;color:rgba(102,102,102,1);line-height:37px;"));
    connect(button, SIGNAL(clicked()), receiver, member);
    m_layout->addWidget(button, 0);
}

void MenuWidget::setAnchor(const QRect &anchor)
{
    m_anchor = anchor;
    keepInsideScreen();
}

QPoint MenuWidget::placeInScreen(const QRect &screen, const QSize &size, const QPoint &wanted, const QRect &anchor)
{
    const auto inside = [&](const QPoint &at) { return screen.contains(QRect(at, size)); };
    // Pushed inside, the top-left corner first when the menu is larger than the screen.
    const auto pushed = [&](QPoint at) {
        at.setX(qMax(screen.left(), qMin(at.x(), screen.right() - size.width() + 1)));
        at.setY(qMax(screen.top(), qMin(at.y(), screen.bottom() - size.height() + 1)));
        return at;
    };
    // Only sideways off the screen (or no anchor): pushed in, it stays clear of the anchor.
    const QPoint p = pushed(wanted);
    if (anchor.isEmpty() || p.y() == wanted.y())
        return p;
    const QPoint candidates[] = {
        {p.x(), anchor.bottom() + 1},
        {p.x(), anchor.top() - size.height()},
        {anchor.right() + 1, p.y()},
        {anchor.left() - size.width(), p.y()},
    };
    for (const QPoint &c : candidates) {
        if (inside(c))
            return c;
    }
    return p;
}

void MenuWidget::keepInsideScreen()
{
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    if (!isVisible() || !screen.isValid())
        return;
    const QPoint place = placeInScreen(screen, size(), pos(), m_anchor);
    // The move comes back here once, already inside.
    if (place != pos())
        move(place);
}

bool MenuWidget::event(QEvent *e)
{
    if (e->type() == QEvent::WinIdChange && !s_shadowHandled) {
        // X11 windows of this kind cast no shadow of their own: nothing to change.
        s_shadowHandled = true;
    }
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::Move || e->type() == QEvent::Show)
        keepInsideScreen();
    return handled;
}
