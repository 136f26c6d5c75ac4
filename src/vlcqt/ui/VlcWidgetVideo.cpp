#include "VlcWidgetVideo.h"

#include "VlcMediaPlayer.h"

#include <QPainter>

VlcWidgetVideo::VlcWidgetVideo(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 9);
}

VlcWidgetVideo::~VlcWidgetVideo()
{
    if (m_player && m_player->videoWidget() == this)
        m_player->setVideoWidget(nullptr);
}

void VlcWidgetVideo::setMediaPlayer(VlcMediaPlayer *player)
{
    if (m_player == player)
        return;
    if (m_player && m_player->videoWidget() == this)
        m_player->setVideoWidget(nullptr);
    m_player = player;
    if (m_player && m_player->videoWidget() != this)
        m_player->setVideoWidget(this);
}

VlcMediaPlayer *VlcWidgetVideo::mediaPlayer() const
{
    return m_player;
}

void VlcWidgetVideo::presentFrame(const QImage &frame)
{
    m_frame = frame;
    m_newFrame = !frame.isNull();
    update();
}

QSize VlcWidgetVideo::displaySize() const
{
    // Scaled in the decoder to the shown size (in device pixels), never above it.
    const QSize s = size() * devicePixelRatioF();
    return QSize(s.width() & ~1, s.height() & ~1);
}

void VlcWidgetVideo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    QSize shown = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    if (target.size() == m_frame.size())
        p.drawImage(target.topLeft(), m_frame);
    else
        p.drawImage(target, m_frame);
    if (m_newFrame) {
        m_newFrame = false;
        ++m_painted;
        emit framePainted();
    }
}

void VlcWidgetVideo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_player)
        m_player->videoSizeChanged();
}
