#include "PenWidthBar.h"

#include "WindowLook.h"

#include "ui_PenWidthBar.h"

PenWidthBar::PenWidthBar(QWidget *parent)
    : TouchMoveWidget(parent)
    , ui(new Ui::PenWidthBar)
{
    ui->setupUi(this);
    WindowLook::setTranslucent(this);
}

PenWidthBar::~PenWidthBar()
{
    delete ui;
}

void PenWidthBar::setPenWidth(int w)
{
    ui->horizontalSliderPenWidth->setValue(w);
    ui->labelPenWidth->setText(QString::number(w));
}

void PenWidthBar::retranslateUI()
{
    ui->retranslateUi(this);
}

void PenWidthBar::on_horizontalSliderPenWidth_valueChanged(int value)
{
    ui->labelPenWidth->setText(QString::number(value));
    emit penWidthChanged(value);
}
