#include "StyleBar.h"

#include "WindowLook.h"

#include "ui_StyleBar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPainter>
#include <QStyleOption>

StyleBar::StyleBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::StyleBar)
    , m_group(nullptr)
{
    ui->setupUi(this);
    WindowLook::setTranslucent(this);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("background:rgba(70,81,92,1); border-radius:12px;"));
    m_group = new QButtonGroup(this);
    m_group->addButton(ui->toolButtonStylePureColor);
    m_group->addButton(ui->toolButtonStyleGrid);
    m_group->addButton(ui->toolButtonStyle2Lines);
    m_group->addButton(ui->toolButtonStyle4Lines);
    m_group->addButton(ui->toolButtonStyle5Lines);
}

StyleBar::~StyleBar()
{
    delete ui;
}

void StyleBar::retranslateUI()
{
    setWindowTitle(QString());
    for (QAbstractButton *b : m_group->buttons())
        b->setText(QString());
}

void StyleBar::paintEvent(QPaintEvent *)
{
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}
