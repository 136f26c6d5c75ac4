#include "TrainingWidget.h"

#include "ScreenGeometry.h"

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
