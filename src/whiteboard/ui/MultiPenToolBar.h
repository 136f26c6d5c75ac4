#pragma once

#include <QWidget>

class QButtonGroup;

namespace Ui {
class MultiPenToolBar;
}

// The multi-pen page's small bar: pen, hand and eraser (one of them on) and the pen settings.
class MultiPenToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit MultiPenToolBar(QWidget *parent = nullptr);
    ~MultiPenToolBar() override;

    Ui::MultiPenToolBar *ui;
    QButtonGroup *toolGroup = nullptr;
};
