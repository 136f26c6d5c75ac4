#include "CameraPlayerBtn.h"

#include "ScreenGeometry.h"

#include "ui_CameraPlayerBtn.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOption>

namespace {
QIcon iconOf(const char *path)
{
    return QIcon(QString::fromLatin1(path));
}
} // namespace

CameraPlayerBtn::CameraPlayerBtn(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CameraPlayerBtn)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    move(homePos(ScreenGeometry::primaryScreenGeometry().size()));

    connect(ui->toolButtonQuit, &TouchButton::pressed, this,
            [this] { ui->toolButtonQuit->setIcon(iconOf(":/resources/images/camera/quit_n.png")); });
    connect(ui->toolButtonQuit, &TouchButton::release, this,
            [this] { ui->toolButtonQuit->setIcon(iconOf(":/resources/images/camera/quit_h.png")); });
    connect(ui->toolButtonRotate, &TouchButton::pressed, this,
            [this] { ui->toolButtonRotate->setIcon(iconOf(":/resources/images/camera/rotate_n.png")); });
    connect(ui->toolButtonRotate, &TouchButton::release, this,
            [this] { ui->toolButtonRotate->setIcon(iconOf(":/resources/images/camera/rotate_h.png")); });
    connect(ui->toolButtonReset, &TouchButton::pressed, this,
            [this] { ui->toolButtonReset->setIcon(QIcon(resetIcon(true))); });
    connect(ui->toolButtonReset, &TouchButton::release, this, [this] { updateResetIcon(); });
    // A finger gives the same feedback as the mouse.
    connect(ui->toolButtonQuit, &TouchButton::touchPressed, ui->toolButtonQuit, &TouchButton::pressed);
    connect(ui->toolButtonQuit, &TouchButton::touchReleased, ui->toolButtonQuit, &TouchButton::release);
    connect(ui->toolButtonRotate, &TouchButton::touchPressed, ui->toolButtonRotate, &TouchButton::pressed);
    connect(ui->toolButtonRotate, &TouchButton::touchReleased, ui->toolButtonRotate, &TouchButton::release);
    connect(ui->toolButtonReset, &TouchButton::touchPressed, ui->toolButtonReset, &TouchButton::pressed);
    connect(ui->toolButtonReset, &TouchButton::touchReleased, ui->toolButtonReset, &TouchButton::release);

    connect(ui->toolButtonQuit, &QToolButton::clicked, this, &CameraPlayerBtn::onQuitClicked);
    connect(ui->toolButtonRotate, &QToolButton::clicked, this, &CameraPlayerBtn::onRotateClicked);
    connect(ui->toolButtonReset, &QToolButton::clicked, this, &CameraPlayerBtn::onResetClicked);

    // The application object announces a new interface language (not every program has one).
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->metaObject()->indexOfSignal("languageChanged()") >= 0)
        connect(app, SIGNAL(languageChanged()), this, SLOT(retranslateUI()));

    ui->toolButtonReset->setIcon(iconOf(":/resources/images/camera/reset.png"));
}

CameraPlayerBtn::~CameraPlayerBtn()
{
    delete ui;
}

QPoint CameraPlayerBtn::homePos(const QSize &screen)
{
    const double w = screen.width();
    const double h = screen.height();
    return QPoint(int(w - (w * 0.044270833333333336 + 339)), int(h - (h * 0.032407407407407406 + 74)));
}

QString CameraPlayerBtn::resetIcon(bool pressed) const
{
    if (pressed)
        return mResetToNatural ? QStringLiteral(":/resources/images/camera/reset_enable.png")
                               : QStringLiteral(":/resources/images/camera/reset_n.png");
    return mResetToNatural ? QStringLiteral(":/resources/images/camera/reset.png")
                           : QStringLiteral(":/resources/images/camera/reset_h.png");
}

void CameraPlayerBtn::updateResetIcon()
{
    ui->toolButtonReset->setIcon(QIcon(resetIcon(false)));
}

void CameraPlayerBtn::retranslateUI()
{
    ui->toolButtonRotate->setText(QString());
    ui->toolButtonReset->setText(QString());
    ui->toolButtonQuit->setText(tr("退出"));
}

void CameraPlayerBtn::paintEvent(QPaintEvent *)
{
    // The style sheet's background (border image) of a plain QWidget subclass.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
