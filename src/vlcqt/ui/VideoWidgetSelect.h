#pragma once

#include "VideoWidget.h"

// A stream player that can be chosen among several: a press on it selects it.
class VideoWidgetSelect : public VideoWidget
{
    Q_OBJECT
public:
    explicit VideoWidgetSelect(QWidget *parent = nullptr);

signals:
    void sig_select(VideoWidgetSelect *widget);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
