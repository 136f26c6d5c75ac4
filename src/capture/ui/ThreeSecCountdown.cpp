#include "ThreeSecCountdown.h"

#include "WindowLook.h"

#include "ui_ThreeSecCountdown.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QTimer>

ThreeSecCountdown::ThreeSecCountdown(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ThreeSecCountdown)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    WindowLook::setTranslucent(this);
    setFixedSize(222, 299);
    WindowLook::centreOnScreen(this);

    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->metaObject()->indexOfSignal("languageChanged()") >= 0)
        connect(app, SIGNAL(languageChanged()), this, SLOT(retranslateUI()));
}

ThreeSecCountdown::~ThreeSecCountdown()
{
    delete ui;
}

bool ThreeSecCountdown::exec()
{
    // Closed by the window system during the loop, the widget deletes itself.
    QPointer<ThreeSecCountdown> self(this);
    show();
    int n = 3;
    ui->labelSec->setText(QString::number(n));
    auto *tick = new QTimer(this);
    tick->setInterval(1000);
    connect(tick, &QTimer::timeout, this, [this, &n] { ui->labelSec->setText(QString::number(--n)); });
    QEventLoop loop;
    tick->start();
    QTimer::singleShot(3000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // The window system's close ends the loop too.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (!self)
        return false;
    tick->stop();
    close();
    return true;
}

void ThreeSecCountdown::retranslateUI()
{
    ui->labelTip->setText(tr("即将进入录制"));
}

void ThreeSecCountdown::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
