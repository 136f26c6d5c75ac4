#include "SliderVideoProgress.h"

#include <QMouseEvent>

SliderVideoProgress::SliderVideoProgress(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{}

void SliderVideoProgress::setValue(int value)
{
    if (!dragging)
        QSlider::setValue(value);
}

int SliderVideoProgress::value() const
{
    return QSlider::value();
}

void SliderVideoProgress::setFromPosition(int x)
{
    if (width() <= 0)
        return;
    QSlider::setValue(int(maximum() * (double(x) / width())));
    emit sig_moving();
}

void SliderVideoProgress::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging = true;
    setFromPosition(event->pos().x());
}

void SliderVideoProgress::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        setFromPosition(event->pos().x());
}

void SliderVideoProgress::mouseReleaseEvent(QMouseEvent *)
{
    if (!dragging)
        return;
    emit sig_seekFrame(QSlider::value());
    dragging = false;
}
