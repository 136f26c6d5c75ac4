#include "FirstBar.h"

#include "WindowLook.h"

#include "ui_FirstBar.h"

FirstBar::FirstBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FirstBar)
{
    ui->setupUi(this);
    // Icon-only: where the bar cannot be see-through it shows the bars' face, all of which
    // takes a tap.
    WindowLook::setTranslucent(this, {this}, WindowLook::barFaceRadius);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

FirstBar::~FirstBar()
{
    delete ui;
}

void FirstBar::retranslateUI()
{
    ui->retranslateUi(this);
}
