#include "SecBar.h"

#include "ui_SecBar.h"

#include <QButtonGroup>

SecBar::SecBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SecBar)
    , m_group(nullptr)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    // The owner sets the width (narrower while the record button is hidden).
    ui->horizontalLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_group = new QButtonGroup(this);
    m_group->addButton(ui->toolButtonPen);
    m_group->addButton(ui->toolButtonShape);
    m_group->addButton(ui->toolButtonMultiPen);
    m_group->addButton(ui->toolButtonBoardList);
    m_group->addButton(ui->toolButtonStyle);
}

SecBar::~SecBar()
{
    delete ui;
}

void SecBar::retranslateUI()
{
    ui->retranslateUi(this);
    setWindowTitle(QString());
}
