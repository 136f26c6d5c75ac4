#include "SecBar.h"

#include "WindowLook.h"

#include "ui_SecBar.h"

#include <QButtonGroup>

SecBar::SecBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SecBar)
    , m_group(nullptr)
{
    ui->setupUi(this);
    // Icon buttons only, as on the first bar.
    WindowLook::setTranslucent(this, {this}, WindowLook::barFaceRadius);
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
