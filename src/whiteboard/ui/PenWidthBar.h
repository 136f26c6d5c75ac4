#pragma once

#include "TouchMoveWidget.h"

namespace Ui {
class PenWidthBar;
}

// The movable slider window for pen widths 1 to 20.
class PenWidthBar : public TouchMoveWidget
{
    Q_OBJECT
public:
    explicit PenWidthBar(QWidget *parent = nullptr);
    ~PenWidthBar() override;

    Ui::PenWidthBar *ui;

signals:
    void penWidthChanged(int w);

public slots:
    void setPenWidth(int w);
    void retranslateUI();
    void on_horizontalSliderPenWidth_valueChanged(int value);
};
