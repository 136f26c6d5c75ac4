#include "UpdaterTooltip.h"

#include "Globals.h"
#include "Settings.h"
#include "WindowLook.h"

#include "ui_UpdaterTooltip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

UpdaterTooltip::UpdaterTooltip(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::UpdaterTooltip)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(tr("更新提示"));
    setFixedSize(1140, 342);
    WindowLook::centreOnScreen(this);

    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("toolButtonClose"));
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton, nullptr, this));
    close->setGeometry(width() - 25, 5, 20, 20);
    close->setStyleSheet(QStringLiteral("background-color:transparent;"));
    connect(close, &QToolButton::clicked, this, &QWidget::close);

    auto *sure = new QPushButton(tr("确定"), this);
    sure->setObjectName(QStringLiteral("pushButtonSure"));
    ui->gridLayout->addWidget(sure, 2, 0, Qt::AlignCenter);
    connect(sure, &QPushButton::clicked, this, &QWidget::close);

    // The remark comes from the web service: shown as it is, never as markup.
    ui->label_tip->setTextFormat(Qt::PlainText);
    ui->label_tip->setText(latestVersionRemark);
    ui->label_tip->adjustSize();

    // Shown once per installed update.
    Settings().setUpdaterDialog(false);
}

UpdaterTooltip::~UpdaterTooltip()
{
    delete ui;
}

void UpdaterTooltip::mousePressEvent(QMouseEvent *e)
{
    if (e->buttons() == Qt::LeftButton) {
        pressPos = e->pos();
        isPressed = true;
    }
    QWidget::mousePressEvent(e);
}

void UpdaterTooltip::mouseReleaseEvent(QMouseEvent *e)
{
    isPressed = false;
    QWidget::mouseReleaseEvent(e);
}

void UpdaterTooltip::mouseMoveEvent(QMouseEvent *e)
{
    if (isPressed)
        move(pos() + (e->pos() - pressPos));
    QWidget::mouseMoveEvent(e);
}

void UpdaterTooltip::paintEvent(QPaintEvent *e)
{
    Q_UNUSED(e)
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), QPixmap(QStringLiteral(":/resources/images/others/updater.png")));
}
