#include "TrainingWidget.h"

#include "ScreenGeometry.h"

#include <QCloseEvent>

TrainingWidget::TrainingWidget(QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("TrainingWidget"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(ScreenGeometry::primaryScreenGeometry().size());
}

void TrainingWidget::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QStackedWidget::showEvent(event);
}

void TrainingWidget::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        event->ignore();
        emit closeRequested();
        return;
    }
    QStackedWidget::closeEvent(event);
}
