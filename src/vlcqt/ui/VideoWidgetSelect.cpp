#include "VideoWidgetSelect.h"

#include <QMouseEvent>

VideoWidgetSelect::VideoWidgetSelect(QWidget *parent)
    : VideoWidget(parent)
{}

void VideoWidgetSelect::mousePressEvent(QMouseEvent *event)
{
    emit sig_select(this);
    VideoWidget::mousePressEvent(event);
}
