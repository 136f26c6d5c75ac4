#include "TouchButton.h"

#include <QMouseEvent>
#include <QTouchEvent>

namespace {
// Mouse events synthesised from a touch arrive right after it.
constexpr int kTouchEchoMs = 500;
} // namespace

TouchButton::TouchButton(QWidget *parent)
    : QToolButton(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool TouchButton::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::TouchBegin:
        m_inTouch = true;
        emit touchPressed();
        e->accept();
        return true;
    case QEvent::TouchUpdate:
        e->accept();
        return true;
    case QEvent::TouchEnd: {
        m_inTouch = false;
        m_sinceTouchEnd.start();
        emit touchReleased();
        if (isCheckable())
            setChecked(true);
        const auto *te = static_cast<QTouchEvent *>(e);
        const bool onButton = te->touchPoints().isEmpty() || hitButton(te->touchPoints().constFirst().pos().toPoint());
        if (isEnabled() && onButton)
            emit clicked(isChecked());
        e->accept();
        return true;
    }
    case QEvent::TouchCancel:
        m_inTouch = false;
        m_sinceTouchEnd.start();
        e->accept();
        return true;
    default:
        return QToolButton::event(e);
    }
}

bool TouchButton::isEchoOfTouch(const QMouseEvent *e) const
{
    if (e->source() == Qt::MouseEventNotSynthesized)
        return false;
    return m_inTouch || (m_sinceTouchEnd.isValid() && m_sinceTouchEnd.elapsed() < kTouchEchoMs);
}

void TouchButton::mousePressEvent(QMouseEvent *e)
{
    if (isEchoOfTouch(e)) {
        e->accept();
        return;
    }
    emit pressed();
    QToolButton::mousePressEvent(e);
}

void TouchButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (isEchoOfTouch(e)) {
        e->accept();
        return;
    }
    emit release();
    QToolButton::mouseReleaseEvent(e);
}
