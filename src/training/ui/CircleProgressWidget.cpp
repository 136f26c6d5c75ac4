#include "CircleProgressWidget.h"

#include "ScreenGeometry.h"
#include "WindowLook.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QTimer>

#include <cmath>

CircleProgressWidget::CircleProgressWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    WindowLook::setTranslucent(this);
    setStyleSheet(QStringLiteral("border-radius: 40px;"));
    mTimer = new QTimer(this);
    mTimer->setInterval(100);
    connect(mTimer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    mTimer->start();
}

bool CircleProgressWidget::isRunning() const
{
    return mTimer->isActive();
}

double CircleProgressWidget::share() const
{
    const int range = mMaxValue - mMinValue;
    if (range <= 0)
        return 0; // an empty range has no share (and no division by zero)
    return qBound(0.0, double(mValue) / range, 1.0);
}

void CircleProgressWidget::setMinValue(int value)
{
    mMinValue = value;
    update();
}

void CircleProgressWidget::setMaxValue(int value)
{
    mMaxValue = value;
    update();
}

void CircleProgressWidget::setValue(int v)
{
    mValue = v;
    update();
}

void CircleProgressWidget::setBorderWidth(int width)
{
    mBorderWidth = width;
    update();
}

void CircleProgressWidget::setWaterHeight(int height)
{
    mWaterHeight = height;
    update();
}

void CircleProgressWidget::start()
{
    mTimer->start();
}

void CircleProgressWidget::stop()
{
    mTimer->stop();
}

void CircleProgressWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &painter, this);

    const int w = width();
    const int h = height();
    const int side = int(qMin(w, h) - mBorderWidth);
    const int x = int((w - side) * 0.5);
    const int y = int((h - side) * 0.5);
    painter.setBrush(mBgColor);
    if (mBorderWidth == 0)
        painter.setPen(Qt::NoPen);
    else
        painter.setPen(QPen(mBorderColor, mBorderWidth, Qt::SolidLine));
    painter.drawEllipse(x, y, side, side);

    painter.save();
    const int d = int(qMin(w, h) - 2 * mBorderWidth);
    const int sx = int((w - d) * 0.5);
    const int ex = sx + d;
    const int sy = int((h - d) * 0.5);
    const int ey = sy + d;
    const double k = ex > 0 ? 2 * M_PI / ex : 0;
    const double amplitude = mWaterHeight * ey;
    const double base = (1 - share()) * ey;
    QPainterPath clip;
    clip.addEllipse(sx, sy, d, d);
    mOffset += 0.6;
    if (mOffset > ex / 2)
        mOffset = 0;
    QPainterPath wave1;
    QPainterPath wave2;
    wave1.moveTo(sx, ey);
    wave2.moveTo(sx, ey);
    for (int i = sx; i < ex; ++i) {
        wave1.lineTo(i, amplitude * std::sin(k * i + mOffset) + base);
        wave2.lineTo(i, amplitude * std::sin(k * i + mOffset + k * (ex / 2)) + base);
    }
    wave1.lineTo(ex, ey);
    wave2.lineTo(ex, ey);
    painter.setPen(Qt::NoPen);
    QColor water = mWaterColor;
    water.setAlpha(100);
    painter.setBrush(water);
    painter.drawPath(clip.intersected(wave1));
    water.setAlpha(200);
    painter.setBrush(water);
    painter.drawPath(clip.intersected(wave2));
    painter.restore();

    painter.save();
    QFont font = painter.font();
    font.setFamily(QStringLiteral("微软雅黑"));
    font.setPixelSize(qMax(1, side / 3));
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(x, y, side, side), Qt::AlignCenter, QStringLiteral("%1%").arg(mValue));
    painter.restore();
}

void CircleProgressWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        mDragging = true;
        mLastGlobalPos = mPressGlobalPos = event->globalPos();
    }
}

void CircleProgressWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!mDragging)
        return;
    const QPoint target = pos() + (event->globalPos() - mLastGlobalPos);
    if (ScreenGeometry::primaryScreenAvailableGeometry().contains(QRect(target, size())))
        move(target);
    mLastGlobalPos = event->globalPos();
}

void CircleProgressWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (event->globalPos() == mPressGlobalPos)
        emit onclicked();
    else
        mDragging = false;
}
