#include "FileListBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QWheelEvent>

FileListBar::FileListBar(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
}

bool FileListBar::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::LeftButton) {
            mPressed = true;
            mLastPos = me->pos();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (mPressed) {
            mPressed = false;
            emit sig_release();
        }
        break;
    case QEvent::MouseMove:
        if (mPressed) {
            auto *me = static_cast<QMouseEvent *>(e);
            QScrollBar *bar = verticalScrollBar();
            bar->setValue(bar->value() + mLastPos.y() - me->pos().y());
            mLastPos = me->pos();
            emit sig_moving();
        }
        break;
    default:
        break;
    }
    return QScrollArea::event(e);
}

void FileListBar::wheelEvent(QWheelEvent *e)
{
    e->accept();
}

void FileListBar::paintEvent(QPaintEvent *e)
{
    QStyleOption option;
    option.initFrom(viewport());
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, viewport());
    painter.end();
    QScrollArea::paintEvent(e);
}
