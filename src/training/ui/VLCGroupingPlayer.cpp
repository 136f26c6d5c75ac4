#include "VLCGroupingPlayer.h"

#include "Logger.h"
#include "Settings.h"
#include "VLCGroupingControl.h"
#include "VlcInstance.h"
#include "VlcMedia.h"
#include "VlcMediaPlayer.h"
#include "VlcWidgetVideo.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

#include <cmath>

VLCGroupingPlayer::VLCGroupingPlayer(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VLCWidgetContainer"));
    resize(698, 437);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_video = new VlcWidgetVideo(this);
    m_video->setObjectName(QStringLiteral("vlcPlayer"));
    m_layout->addWidget(m_video);

    m_instance = VlcInstance::shared();
    m_player = new VlcMediaPlayer(m_instance);
    m_player->setVideoWidget(m_video);
    m_video->setMediaPlayer(m_player);
    setStyleSheet(QStringLiteral("#vlcPlayer{background-color:#000000;}"));

    m_overlay = new VLCGroupingControl(this);
    m_overlay->hide();
    connect(m_overlay, &VLCGroupingControl::sig_fullScreen, this, [this] {
        emit sig_fullScreen(this);
        m_selected = true;
        emit sig_select(this);
    });
    connect(m_overlay, &VLCGroupingControl::sig_select, this, [this] {
        m_selected = true;
        emit sig_select(this);
        update();
    });

    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color:white; background: rgb(0,0,0); font: 24px;"));
    m_label->hide();
    // One timer: a later message is never hidden by the timer of an earlier one.
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kAutoHideMs);
    connect(&m_hideTimer, &QTimer::timeout, m_label, &QLabel::hide);

    m_doublePress.setInterval(kDoublePressMs);
    connect(&m_doublePress, &QTimer::timeout, &m_doublePress, &QTimer::stop);
}

VLCGroupingPlayer::VLCGroupingPlayer(int width, int height, QWidget *parent)
    : VLCGroupingPlayer(parent)
{
    setFixedSize(width, height);
}

// The tile owns its player and media (the player goes first: it may be using the media).
VLCGroupingPlayer::~VLCGroupingPlayer()
{
    delete m_player;
    delete m_media;
    delete m_overlay;
}

bool VLCGroupingPlayer::open(const QString &url, bool showOverlay)
{
    if (!m_media) {
        m_media = new VlcMedia(url, m_instance);
        connect(m_media, &VlcMedia::stateChanged, this, &VLCGroupingPlayer::onMediaStateChanged);
        const QString option = QStringLiteral(":network-caching=") + Settings().playDelay(QStringLiteral("300"));
        Logger::s_add(url + option);
        m_media->setOption(option);
    }
    if (showOverlay)
        m_overlay->show();
    m_overlayWanted = showOverlay;
    return true;
}

bool VLCGroupingPlayer::play()
{
    if (!m_media || !m_player)
        return false;
    m_player->open(m_media);
    showMessage(tr("Hard loading..."), true);
    return true;
}

bool VLCGroupingPlayer::stop()
{
    if (!m_media || !m_player)
        return false;
    m_overlay->hide();
    m_player->stop();
    return true;
}

void VLCGroupingPlayer::showMessage(const QString &text, bool autoHide)
{
    m_message = text;
    m_label->setGeometry(rect());
    m_label->raise();
    m_label->show();
    m_label->setText(text);
    if (autoHide)
        m_hideTimer.start();
    else
        m_hideTimer.stop();
}

void VLCGroupingPlayer::setTitle(const QString &title)
{
    m_overlay->setTitle(title);
}

void VLCGroupingPlayer::setChannel(int channel)
{
    m_channel = channel;
    m_overlay->setTitleStyleSheet(
        channel == 1 ? QStringLiteral("color:white; background: rgba(255,108,108,142);border-radius:4px; font: 14px;")
                     : QStringLiteral("color:white; background: rgba(75,75,75,142);border-radius:4px; font: 14px;"));
}

void VLCGroupingPlayer::setFullScreenIcon(bool fullScreen)
{
    m_overlay->setFullScreenIcon(fullScreen);
}

void VLCGroupingPlayer::setSelectable(bool selectable)
{
    m_selectable = selectable;
    const int margin = selectable ? 5 : 0;
    m_layout->setContentsMargins(margin, margin, margin, margin);
}

void VLCGroupingPlayer::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void VLCGroupingPlayer::onMediaStateChanged(Vlc::State state)
{
    qDebug() << "VLCGroupingPlayer::onMediaStateChanged" << int(state);
    if (state == Vlc::Error)
        showMessage(tr("Player error..."), false);
    else if (state == Vlc::Playing && m_label->isVisible() && m_message == tr("Player error..."))
        m_label->hide(); // the stream came back after an error
}

void VLCGroupingPlayer::mousePressEvent(QMouseEvent *event)
{
    if (m_selectable && !m_selected) {
        if (!m_doublePress.isActive()) {
            m_doublePress.start();
        } else {
            m_selected = true;
            m_doublePress.stop();
            emit sig_select(this);
            update();
        }
    }
    QWidget::mousePressEvent(event);
}

void VLCGroupingPlayer::paintEvent(QPaintEvent *)
{
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    if (m_selectable && m_selected) {
        p.setPen(QPen(QColor(QStringLiteral("#308FEE")), 10));
        p.drawRect(rect());
    }
}

void VLCGroupingPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    adjustVideoGeometry();
    if (m_label->isVisible())
        m_label->setGeometry(rect());
}

void VLCGroupingPlayer::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
    adjustVideoGeometry();
    if (m_overlayWanted)
        m_overlay->show();
}

void VLCGroupingPlayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_overlay->hide();
}

void VLCGroupingPlayer::adjustVideoGeometry()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const QSize area = m_video->geometry().size();
    const int u = int(std::floor(qMin(area.width() * 0.0625, area.height() / 9.0)));
    QSize overlaySize;
    if (m_selectable) {
        resize(16 * u + 10, 9 * u + 10);
        overlaySize = QSize(16 * u + 5, 9 * u + 5);
    } else {
        // Placed anew (by a layout or the page) unless it still has the last fit's geometry.
        if (geometry() != m_fitted)
            m_placeTop = y();
        const int offset = parentWidget() ? (parentWidget()->height() - 9 * u) / 2 : 0;
        m_fitted = QRect(x(), m_placeTop + offset, 16 * u, 9 * u);
        setGeometry(m_fitted);
        overlaySize = QSize(16 * u - 5, 9 * u - 5);
    }
    m_overlay->setGeometry(QRect(m_video->mapToGlobal(QPoint(0, 0)), overlaySize));
    m_fitting = false;
}

void VLCGroupingPlayer::resetPlayerCtrlPos()
{
    const int d = m_selectable ? 5 : -5;
    m_overlay->setGeometry(QRect(m_video->mapToGlobal(QPoint(0, 0)), m_video->size() + QSize(d, d)));
}
