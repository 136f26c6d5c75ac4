#include "DlbClickButton.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

DlbClickButton::DlbClickButton(QWidget *parent)
    : QToolButton(parent)
{
    dlbClickTimer.setInterval(250);
    dlbClickTimer.setSingleShot(true);
    clickTimer.setInterval(250);
    clickTimer.setSingleShot(true);
    connect(&clickTimer, &QTimer::timeout, this, &DlbClickButton::onClickTimerTimeOut);
}

void DlbClickButton::onClickTimerTimeOut()
{
    emit lButtonClicked();
}

void DlbClickButton::leftPress()
{
    if (!dlbClickTimer.isActive()) {
        dlbClickTimer.start();
        clickTimer.stop();
        isDlbClicked = false;
    } else {
        emit dlbClicked();
        dlbClickTimer.stop();
        clickTimer.stop();
        isDlbClicked = true;
    }
}

void DlbClickButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressSeen = true;
        m_touchHold = e->source() != Qt::MouseEventNotSynthesized;
        m_touchHoldStart = e->globalPos();
        m_touchHoldTime.start();
        leftPress();
    }
    e->ignore();
}

void DlbClickButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Input from the window system brings the second press of a pair as this event
    // alone; events sent straight to the widget bring the press first. The press is
    // counted once either way.
    if (e->button() == Qt::LeftButton && !m_pressSeen) {
        m_pressSeen = true;
        m_touchHold = false;
        leftPress();
    }
    e->ignore();
}

void DlbClickButton::mouseMoveEvent(QMouseEvent *e)
{
    if (m_touchHold &&
        (e->globalPos() - m_touchHoldStart).manhattanLength() > QGuiApplication::styleHints()->startDragDistance())
        m_touchHold = false;
    e->ignore();
}

void DlbClickButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressSeen = false;
        const bool longPress =
            m_touchHold && m_touchHoldTime.elapsed() >= QGuiApplication::styleHints()->mousePressAndHoldInterval();
        m_touchHold = false;
        if (longPress) {
            clickTimer.stop();
            emit rButtonClicked();
        } else if (!isDlbClicked) {
            clickTimer.start();
        }
    } else if (e->button() == Qt::RightButton) {
        emit rButtonClicked();
    }
    e->ignore();
}
