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

void MenuWidget::keepInsideScreen()
{
    if (!isVisible() || !ScreenGeometry::primaryScreenAvailableGeometry().isValid())
        return;
    const QPoint place = ScreenGeometry::placeOnScreen(size(), pos(), m_anchor);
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
