#include "EndRecordLoading.h"

#include "WindowLook.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QTimerEvent>

EndRecordLoading::EndRecordLoading(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EndRecordLoading"));
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    WindowLook::setTranslucent(this);
    setFixedSize(222, 299);
    WindowLook::centreOnScreen(this);
    setStyleSheet(
        QStringLiteral("#EndRecordLoading{border-image: url(:/resources/images/recorder/countdown_bg.png);}"));

    labelTip = new QLabel(this);
    labelTip->setObjectName(QStringLiteral("labelTip"));
    labelTip->setGeometry(0, 205, 222, 60);
    labelTip->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labelTip->setStyleSheet(QStringLiteral("font-size:22px; font-family:Microsoft YaHei; font-weight:400; "
                                           "color:rgba(255,255,255,1); line-height:30px;"));
    retranslateUI();

    mSafetyTimer = new QTimer(this);
    mSafetyTimer->setInterval(5000);
    mSafetyTimer->setTimerType(Qt::PreciseTimer);
    connect(mSafetyTimer, &QTimer::timeout, this, &EndRecordLoading::onSafetyTimeout);

    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->metaObject()->indexOfSignal("languageChanged()") >= 0)
        connect(app, SIGNAL(languageChanged()), this, SLOT(retranslateUI()));
}

EndRecordLoading::~EndRecordLoading() = default;

void EndRecordLoading::dotGeometry(int width, int height, int *r, int *c)
{
    const int s = qMin(width, height) / 4;
    const int radius = int((s - 1) * 0.6);
    const int inner = int((s - 1) * 0.6 * 0.38);
    *r = radius;
    *c = int((radius - inner) * (s > 32 ? 0.23 : 0.35));
}

void EndRecordLoading::start()
{
    mAngle = 0;
    if (mAnimationTimerId == -1)
        mAnimationTimerId = startTimer(80, Qt::CoarseTimer);
    mSafetyTimer->start();
    show();
}

void EndRecordLoading::stop()
{
    mSafetyTimer->stop();
    if (mAnimationTimerId != -1) {
        killTimer(mAnimationTimerId);
        mAnimationTimerId = -1;
    }
    close();
}

void EndRecordLoading::onSafetyTimeout()
{
    mSafetyTimer->stop();
    close();
    if (mAnimationTimerId != -1) {
        killTimer(mAnimationTimerId);
        mAnimationTimerId = -1;
    }
    update();
}

void EndRecordLoading::retranslateUI()
{
    labelTip->setText(tr("Saving"));
}

void EndRecordLoading::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != mAnimationTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    mAngle = (mAngle + 30) % 360;
    update();
}

void EndRecordLoading::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setRenderHint(QPainter::Antialiasing);

    int r = 0;
    int c = 0;
    dotGeometry(width(), height(), &r, &c);
    const int d = 3 * c;
    const qreal x0 = -c * 0.5;
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12 && d - i > 0; ++i) {
        painter.save();
        painter.translate(width() / 2, labelTip->y() / 2 + 10);
        painter.rotate(mAngle - 30 * i);
        painter.drawEllipse(QRectF(x0, -r, d - i, d - i));
        painter.restore();
    }
}
