#include "PageWindowFollower.h"

#include "WindowRestackWatch.h"
#include "WindowStacking.h"

#include <QEvent>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <QWindow>

namespace {
// The floating windows to raise at the next turn of the event loop.
QVector<QPointer<QWidget>> &waiting()
{
    static QVector<QPointer<QWidget>> list;
    return list;
}
} // namespace

PageWindowFollower::PageWindowFollower(QWidget *floating, QWidget *page)
    : QObject(floating)
    , m_floating(floating)
    , m_page(page)
{
    floating->installEventFilter(this);
    connect(WindowRestackWatch::instance(), &WindowRestackWatch::restacked, this, [this](WId window) {
        // Raised by the X server at another's request: the page's window went over it.
        if (m_pageHandle && window == m_pageHandle->winId())
            raiseFloating();
    });
}

QWidget *PageWindowFollower::page() const
{
    if (m_page)
        return m_page->window();
    return m_floating->parentWidget() ? m_floating->parentWidget()->window() : nullptr;
}

bool PageWindowFollower::pageMapped() const
{
    return m_pageHandle && m_pageHandle->isVisible();
}

void PageWindowFollower::attach()
{
    QWidget *window = page();
    if (window == m_floating)
        window = nullptr;
    if (window != m_pageWindow) {
        if (m_pageWindow)
            m_pageWindow->removeEventFilter(this);
        m_pageWindow = window;
        m_pageHandle = nullptr;
        if (window)
            window->installEventFilter(this);
    }
    if (!window)
        return;
    // Both windows exist before the floating one is mapped: the window manager reads its
    // transient parent then.
    window->winId();
    m_floating->winId();
    m_pageHandle = window->windowHandle();
    m_floating->windowHandle()->setTransientParent(m_pageHandle);
}

void PageWindowFollower::raiseFloating()
{
    if (!m_floating->isVisible() || waiting().contains(m_floating))
        return;
    if (waiting().isEmpty())
        QTimer::singleShot(0, &PageWindowFollower::raiseWaiting);
    waiting() << m_floating;
}

void PageWindowFollower::raiseWaiting()
{
    QVector<WId> windows;
    QVector<QWidget *> widgets;
    for (const QPointer<QWidget> &w : qAsConst(waiting())) {
        if (w && w->isVisible()) {
            windows << w->winId();
            widgets << w;
        }
    }
    waiting().clear();
    for (WId id : WindowStacking::lowestFirst(windows))
        widgets.at(windows.indexOf(id))->raise();
    WindowStacking::sendNow();
}

void PageWindowFollower::remapFloating()
{
    if (!m_mappedBeforePage || !m_floating->isVisible() || !pageMapped())
        return;
    m_mappedBeforePage = false;
    m_floating->hide();
    m_floating->show();
}

bool PageWindowFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_floating) {
        if (event->type() == QEvent::Show) {
            attach();
            // Shown with its page, before the page's window is mapped.
            m_mappedBeforePage = m_pageWindow && !pageMapped();
        } else if (event->type() == QEvent::Hide) {
            m_mappedBeforePage = false;
        }
    } else if (watched == m_pageWindow) {
        if (event->type() == QEvent::Show && m_mappedBeforePage)
            QTimer::singleShot(0, this, &PageWindowFollower::remapFloating);
        else if (event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange)
            raiseFloating();
    }
    return QObject::eventFilter(watched, event);
}
