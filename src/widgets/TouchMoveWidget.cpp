#include "TouchMoveWidget.h"

#include <QMouseEvent>

TouchMoveWidget::TouchMoveWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void TouchMoveWidget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        isDragging = true;
        lastGlobalPos.x = e->globalX();
        lastGlobalPos.y = e->globalY();
    }
    QWidget::mousePressEvent(e);
}

void TouchMoveWidget::mouseMoveEvent(QMouseEvent *e)
{
    if (isDragging) {
        move(x() + e->globalX() - lastGlobalPos.x, y() + e->globalY() - lastGlobalPos.y);
        lastGlobalPos.x = e->globalX();
        lastGlobalPos.y = e->globalY();
    }
    QWidget::mouseMoveEvent(e);
}

void TouchMoveWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        isDragging = false;
    QWidget::mouseReleaseEvent(e);
}
