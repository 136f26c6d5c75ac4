#include "PenWidthBar.h"

#include "ui_PenWidthBar.h"

PenWidthBar::PenWidthBar(QWidget *parent)
    : TouchMoveWidget(parent)
    , ui(new Ui::PenWidthBar)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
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
