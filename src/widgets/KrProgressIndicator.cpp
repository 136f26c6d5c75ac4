#include "KrProgressIndicator.h"

#include "CompositingManager.h"

#include <QDebug>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>

KrProgressIndicator::KrProgressIndicator(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowOpacity(0.3);
    setFocusPolicy(Qt::NoFocus);
    stopTimer = new QTimer(this);
    stopTimer->setInterval(5000);
    connect(stopTimer, &QTimer::timeout, this, &KrProgressIndicator::onStopTimerTimeout);
}

KrProgressIndicator::~KrProgressIndicator()
{
    qDebug() << "KrProgressIndicator::~KrProgressIndicator";
}

int KrProgressIndicator::stopTime() const
{
    return stopTimer->interval();
}

QSize KrProgressIndicator::sizeHint() const
{
    return QSize(20, 20);
}

int KrProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void KrProgressIndicator::startAnimation(bool block)
{
    angle = 0;
    if (timerId == -1)
        timerId = startTimer(delay);
    m_under = QPixmap();
    if (QWidget *owner = parentWidget()) {
        // Cover the parent where it is on the screen; geometry() of a child widget is
        // relative to its own parent.
        setGeometry(QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()));
        if (!CompositingManager::isRunning())
            m_under = owner->grab();
    }
    stopTimer->start();
    if (block)
        exec();
    else
        show();
}

void KrProgressIndicator::startAnimation()
{
    startAnimation(false);
}

void KrProgressIndicator::stopAnimation()
{
    if (canNotStop)
        return;
    accept();
    stopTimer->stop();
    if (timerId != -1)
        killTimer(timerId);
    timerId = -1;
    update();
}

void KrProgressIndicator::onStopTimerTimeout()
{
    stopTimer->stop();
    accept();
    if (timerId != -1)
        killTimer(timerId);
    timerId = -1;
    canNotStop = false;
    update();
}

void KrProgressIndicator::setAnimationDelay(int delay)
{
    if (timerId != -1) {
        killTimer(timerId);
        this->delay = delay;
        timerId = startTimer(delay);
    } else {
        this->delay = delay;
    }
}

void KrProgressIndicator::setDisplayedWhenStopped(bool state)
{
    displayedWhenStopped = state;
    update();
}

void KrProgressIndicator::setColor(QColor color)
{
    m_color = color;
    update();
}

void KrProgressIndicator::setStopTime(int ms)
{
    // setInterval restarts a running timer with the new interval.
    stopTimer->setInterval(ms);
}

void KrProgressIndicator::setCanNotStop(bool state)
{
    canNotStop = state;
}

void KrProgressIndicator::timerEvent(QTimerEvent *e)
{
    if (e->timerId() != timerId) {
        QDialog::timerEvent(e);
        return;
    }
    angle = (angle + 30) % 360;
    update();
}

void KrProgressIndicator::paintEvent(QPaintEvent *e)
{
    Q_UNUSED(e)
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_under.isNull()) {
        // The window's 30 % opacity, painted: the background and capsules over what lies below.
        p.drawPixmap(rect(), m_under);
        p.setOpacity(windowOpacity());
        p.fillRect(rect(), palette().window());
    }
    if (!displayedWhenStopped && timerId == -1)
        return;
    const int side = qMin(width(), height()) / 4;
    const qreal outer = (side - 1) * 0.5;
    const int inner = int(outer * 0.38);
    const int capsuleHeight = int(outer) - inner;
    const int capsuleWidth = side > 32 ? int(capsuleHeight * 0.23) : int(capsuleHeight * 0.35);
    const int radius = capsuleWidth / 2;

    for (int i = 0; i < 12; ++i) {
        QColor c = m_color;
        c.setAlphaF(1.0 - i / 12.0);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.save();
        p.translate(rect().center());
        p.rotate(angle - 30 * i);
        p.drawRoundedRect(int(-capsuleWidth * 0.5), -int(outer), capsuleWidth, capsuleHeight, radius, radius,
                          Qt::AbsoluteSize);
        p.restore();
    }
}
