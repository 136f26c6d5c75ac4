#include "MarkViewToolBar.h"

#include "ui_MarkViewToolBar.h"

MarkViewToolBar::MarkViewToolBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MarkViewToolBar)
{
    ui->setupUi(this);
}

MarkViewToolBar::~MarkViewToolBar()
{
    delete ui;
}
