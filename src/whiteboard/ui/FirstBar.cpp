#include "FirstBar.h"

#include "ui_FirstBar.h"

FirstBar::FirstBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FirstBar)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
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
