#include "MultiPenToolBar.h"

#include "ui_MultiPenToolBar.h"

#include <QButtonGroup>

MultiPenToolBar::MultiPenToolBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MultiPenToolBar)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    toolGroup = new QButtonGroup(this);
    toolGroup->setExclusive(true);
    toolGroup->addButton(ui->toolButtonEraser);
    toolGroup->addButton(ui->toolButtonHand);
    toolGroup->addButton(ui->toolButtonPen);
}

MultiPenToolBar::~MultiPenToolBar()
{
    delete ui;
}
