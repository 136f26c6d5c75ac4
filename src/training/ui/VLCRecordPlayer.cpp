#include "VLCRecordPlayer.h"

#include "PageWindowFollower.h"
#include "SliderVideoProgress.h"
#include "TransparentWidget.h"
#include "VLCRecordFullScreenCtrl.h"
#include "VlcAudio.h"
#include "VlcInstance.h"
#include "VlcMedia.h"
#include "VlcMediaPlayer.h"
#include "VlcWidgetVideo.h"
#include "WindowLook.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kVideo = QStringLiteral(":/resources/images/video/");
// The animation frames live beside the other video pictures.
const QString kFrames = QStringLiteral(":/resources/images/video/animationList/");

QToolButton *makeButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(40, 40);
    b->setIconSize(QSize(36, 36));
    return b;
}

QString twoDigits(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

VLCRecordPlayer::VLCRecordPlayer(QWidget *parent)
    : QWidget(parent)
{
    m_positionGuard = m_volumeGuard = true;
    m_iconPlay = QIcon(kFrames + QStringLiteral("play4.png"));
    m_iconPause = QIcon(kFrames + QStringLiteral("pause4.png"));
    m_iconNext = QIcon(kVideo + QStringLiteral("next_play.png"));
    m_iconVolume = QIcon(kVideo + QStringLiteral("volume.png"));
    m_iconMute = QIcon(kVideo + QStringLiteral("mute.png"));
    m_iconFull = QIcon(kVideo + QStringLiteral("full_screen.png"));
    m_iconNormal = QIcon(kVideo + QStringLiteral("normal_screen.png"));
    for (int i = 1; i <= 4; ++i) {
        m_playFrames << QIcon(kFrames + QStringLiteral("play%1.png").arg(i));
        m_pauseFrames << QIcon(kFrames + QStringLiteral("pause%1.png").arg(i));
    }
    buildForm();
    m_instance = VlcInstance::shared();
    m_player = new VlcMediaPlayer(m_instance);
    m_player->setVideoWidget(m_video);
    m_video->setMediaPlayer(m_player);

    m_replayWindow = new TransparentWidget(this);
    m_replayWindow->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_replayWindow->setFixedSize(100, 100);
    m_replay = new QToolButton(m_replayWindow);
    m_replay->setObjectName(QStringLiteral("btn_replay"));
    m_replay->setIcon(QIcon(kVideo + QStringLiteral("replay.png")));
    m_replay->setIconSize(QSize(100, 100));
    m_replay->setFixedSize(100, 100);
    m_replay->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A round button: where the window cannot be see-through, its disc shows the bars' face
    // below the icon's dark glass and the window is cut to the disc.
    WindowLook::setTranslucent(m_replayWindow, {m_replay}, m_replay->width() / 2);
    if (m_replayWindow->testAttribute(Qt::WA_TranslucentBackground))
        m_replayWindow->setMask(QRegion(0, 0, 100, 100, QRegion::Ellipse));
    m_replayWindow->hide();
    new PageWindowFollower(m_replayWindow);
    connect(m_replay, &QToolButton::clicked, this, [this] { play(); });

    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color:white; background: rgb(0,0,0); font: 24px;"));
    m_label->hide();

    m_btnPlay->setIcon(m_iconPlay);
    m_btnNext->setIcon(m_iconNext);
    m_btnVolume->setIcon(m_iconVolume);
    m_btnFullscreen->setIcon(m_iconFull);

    m_fullCtrl = new VLCRecordFullScreenCtrl(this);
    m_fullCtrl->hide();
    m_fullCtrl->setPlayIcon(m_iconPlay);
    connect(m_fullCtrl, &VLCRecordFullScreenCtrl::sig_playSliderChanged, this,
            &VLCRecordPlayer::on_slider_play_valueChanged);
    connect(m_fullCtrl, &VLCRecordFullScreenCtrl::sig_playButtonClicked, this, &VLCRecordPlayer::on_btn_play_clicked);
    connect(m_fullCtrl, &VLCRecordFullScreenCtrl::sig_nextButtonClicked, this, &VLCRecordPlayer::on_btn_next_clicked);
    connect(m_fullCtrl, &VLCRecordFullScreenCtrl::sig_muteButtonClicked, this, &VLCRecordPlayer::on_btn_volume_clicked);
    connect(m_fullCtrl, &VLCRecordFullScreenCtrl::sig_volumeSliderChanged, this,
            &VLCRecordPlayer::on_slider_volume_valueChanged);
    connect(m_fullCtrl, &VLCRecordFullScreenCtrl::sig_fullScreenClicked, this,
            &VLCRecordPlayer::on_btn_fullscreen_clicked);

    connect(m_player, &VlcMediaPlayer::lengthChanged, this, &VLCRecordPlayer::onLengthChanged);
    connect(m_player, &VlcMediaPlayer::timeChanged, this, &VLCRecordPlayer::onTimeChanged);
    connect(m_player, &VlcMediaPlayer::end, this, &VLCRecordPlayer::onEnd);
    connect(m_player, &VlcMediaPlayer::paused, this, &VLCRecordPlayer::onPaused);
    connect(m_player, &VlcMediaPlayer::playing, this, &VLCRecordPlayer::onPlaying);
    connect(m_player, &VlcMediaPlayer::stopped, this, &VLCRecordPlayer::onStopped);
    connect(m_player, &VlcMediaPlayer::error, this, &VLCRecordPlayer::onError);
    m_positionGuard = m_volumeGuard = false;
}

VLCRecordPlayer::~VLCRecordPlayer()
{
    delete m_player; // before the media it may be playing
    delete m_media;
}

void VLCRecordPlayer::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VLCRecordPlayer"));
    resize(874, 576);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(3);
    outer->setContentsMargins(0, 0, 0, 0);
    m_video = new VlcWidgetVideo(this);
    m_video->setObjectName(QStringLiteral("vlcWidget"));
    outer->addWidget(m_video, 1);
    m_ctrl = new QWidget(this);
    m_ctrl->setObjectName(QStringLiteral("widgetCtrl"));
    outer->addWidget(m_ctrl);
    auto *bar = new QVBoxLayout(m_ctrl);
    bar->setObjectName(QStringLiteral("verticalLayout"));
    bar->setSpacing(12);
    bar->setContentsMargins(15, 9, 15, 9);
    m_sliderPlay = new SliderVideoProgress(m_ctrl);
    m_sliderPlay->setObjectName(QStringLiteral("slider_play"));
    bar->addWidget(m_sliderPlay);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(12);
    row->addItem(new QSpacerItem(16, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_btnPlay = makeButton(m_ctrl, "btn_play");
    m_btnNext = makeButton(m_ctrl, "btn_next");
    row->addWidget(m_btnPlay);
    row->addWidget(m_btnNext);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_labelTime = new QLabel(QStringLiteral("00:00/00:00"), m_ctrl);
    m_labelTime->setObjectName(QStringLiteral("label_playTime"));
    row->addWidget(m_labelTime);
    row->addStretch(1);
    auto *volume = new QHBoxLayout;
    volume->setObjectName(QStringLiteral("hLayout1"));
    volume->setSpacing(6);
    volume->setContentsMargins(0, 0, 12, 0);
    m_btnVolume = makeButton(m_ctrl, "btn_volume");
    m_sliderVolume = new SliderVideoProgress(m_ctrl);
    m_sliderVolume->setObjectName(QStringLiteral("slider_volume"));
    m_sliderVolume->setFixedWidth(132);
    m_sliderVolume->setMaximum(100);
    volume->addWidget(m_btnVolume);
    volume->addWidget(m_sliderVolume);
    row->addLayout(volume);
    m_btnFullscreen = makeButton(m_ctrl, "btn_fullscreen");
    row->addWidget(m_btnFullscreen);
    row->addItem(new QSpacerItem(16, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    bar->addLayout(row);

    connect(m_btnPlay, &QToolButton::clicked, this, &VLCRecordPlayer::on_btn_play_clicked);
    connect(m_btnNext, &QToolButton::clicked, this, &VLCRecordPlayer::on_btn_next_clicked);
    connect(m_btnVolume, &QToolButton::clicked, this, &VLCRecordPlayer::on_btn_volume_clicked);
    connect(m_btnFullscreen, &QToolButton::clicked, this, &VLCRecordPlayer::on_btn_fullscreen_clicked);
    connect(m_sliderPlay, &QSlider::valueChanged, this, &VLCRecordPlayer::on_slider_play_valueChanged);
    connect(m_sliderVolume, &QSlider::valueChanged, this, &VLCRecordPlayer::on_slider_volume_valueChanged);
}

QWidget *VLCRecordPlayer::replayWindow() const
{
    return m_replayWindow;
}

QString VLCRecordPlayer::timeText(qint64 positionMs, qint64 lengthMs)
{
    const qint64 pm = positionMs / 60000;
    const qint64 ps = positionMs / 1000 - pm * 60;
    const qint64 t = lengthMs / 1000;
    return twoDigits(pm) + QLatin1Char(':') + twoDigits(ps) + QLatin1Char('/') + twoDigits(t / 60) + QLatin1Char(':') +
           twoDigits(t - t / 60 * 60);
}

bool VLCRecordPlayer::setUrl(const QString &url)
{
    if (!m_media)
        m_media = new VlcMedia(url, m_instance);
    m_url = url;
    return true;
}

bool VLCRecordPlayer::play()
{
    if (!m_url.isEmpty() && !m_media)
        m_media = new VlcMedia(m_url, m_instance);
    if (!m_media || !m_player)
        return false;
    hideUnplayable();
    m_replayWindow->hide();
    m_paused = m_ended = m_stopped = false;
    m_player->open(m_media);
    m_audio = m_player->audio();
    if (m_audio)
        connect(m_audio, &VlcAudio::volumeChanged, this, &VLCRecordPlayer::onVolumeChanged, Qt::UniqueConnection);
    setVolumeSliders(100);
    if (m_audio)
        m_audio->setVolume(100);
    if (m_fullScreen)
        m_fullCtrl->setAutoHide(true);
    return true;
}

void VLCRecordPlayer::releaseMedia()
{
    m_player->stop();
    delete m_media;
    m_stopped = true;
    m_unplayable = false;
    m_label->hide();
    m_replayWindow->hide();
}

bool VLCRecordPlayer::stop()
{
    if (!m_media)
        return false;
    releaseMedia();
    return true;
}

void VLCRecordPlayer::showMessage(const QString &text)
{
    m_unplayable = false;
    m_label->setGeometry(rect());
    m_label->setText(text);
    m_label->raise();
    m_label->show();
}

void VLCRecordPlayer::onError()
{
    qDebug() << "VLCRecordPlayer: cannot play" << m_url << m_player->errorText();
    m_stopped = true;
    m_paused = m_ended = false;
    // The play button ends on play, whatever animation the start began.
    for (int *timer : {&m_playTimer, &m_pauseTimer}) {
        if (*timer != -1)
            killTimer(*timer);
        *timer = -1;
    }
    m_playFrame = m_pauseFrame = 0;
    setTimeTexts(QStringLiteral("00:00/00:00"));
    setPlayIcons(m_iconPlay);
    setProgress(0);
    m_replayWindow->hide();
    // Over the video only: the control bar stays at hand (next, or play to try again).
    m_unplayable = true;
    m_damaged = m_player->isDamaged();
    m_label->setGeometry(m_video->geometry());
    m_label->setWordWrap(true);
    m_label->setText(unplayableText());
    m_label->raise();
    m_label->show();
}

QString VLCRecordPlayer::unplayableText() const
{
    return m_damaged ? tr("This video is damaged: it cannot be played to its end.")
                     : tr("This video cannot be played.");
}

void VLCRecordPlayer::hideUnplayable()
{
    if (!m_unplayable)
        return;
    m_unplayable = false;
    m_label->hide();
}

void VLCRecordPlayer::onStateChanged(Vlc::State state)
{
    qDebug() << "VLCRecordPlayer::onStateChanged" << int(state);
}

void VLCRecordPlayer::setTimeTexts(const QString &text)
{
    m_labelTime->setText(text);
    m_fullCtrl->setTimeText(text);
}

void VLCRecordPlayer::setPlayIcons(const QIcon &icon)
{
    m_btnPlay->setIcon(icon);
    m_fullCtrl->setPlayIcon(icon);
}

void VLCRecordPlayer::setProgress(int value)
{
    m_positionGuard = true;
    m_sliderPlay->setValue(value);
    m_fullCtrl->setProgressValue(value);
    m_positionGuard = false;
}

void VLCRecordPlayer::setProgressRange(int max)
{
    m_positionGuard = true;
    m_sliderPlay->setRange(0, max);
    m_fullCtrl->setProgressRange(0, max);
    m_positionGuard = false;
}

void VLCRecordPlayer::setVolumeSliders(int value)
{
    m_sliderVolume->setValue(value);
    m_fullCtrl->setVolumeValue(value);
}

void VLCRecordPlayer::onLengthChanged(int length)
{
    setTimeTexts(timeText(0, length));
    setProgressRange(length);
    setProgress(0);
}

void VLCRecordPlayer::onTimeChanged(int time)
{
    const int length = m_player->length();
    setTimeTexts(timeText(time, length));
    setProgress(time);
    if (m_fullScreen && length / 1000 - time / 1000 <= 3) {
        m_fullCtrl->setAutoHide(false);
        m_fullCtrl->show();
    }
}

void VLCRecordPlayer::onEnd()
{
    m_ended = true;
    setTimeTexts(timeText(0, m_player->length()));
    setPlayIcons(m_iconPlay);
    setProgress(0);
    centreReplay();
    m_replayWindow->show();
    m_replayWindow->raise();
}

void VLCRecordPlayer::onPaused()
{
    m_paused = true;
    if (m_pauseTimer != -1) {
        killTimer(m_pauseTimer);
        m_pauseTimer = -1;
        m_pauseFrame = 0;
    }
    m_playTimer = startTimer(30, Qt::CoarseTimer);
    if (m_playTimer == 0) {
        m_playTimer = -1;
        setPlayIcons(m_iconPlay);
    }
}

void VLCRecordPlayer::onPlaying()
{
    m_paused = m_ended = false;
    if (m_playTimer != -1) {
        killTimer(m_playTimer);
        m_playTimer = -1;
        m_playFrame = 0;
    }
    m_pauseTimer = startTimer(30, Qt::CoarseTimer);
    if (m_pauseTimer == 0) {
        m_pauseTimer = -1;
        setPlayIcons(m_iconPause);
    }
}

void VLCRecordPlayer::onStopped()
{
    m_stopped = true;
    setTimeTexts(QStringLiteral("00:00/00:00"));
    setPlayIcons(m_iconPlay);
    setProgress(0);
}

void VLCRecordPlayer::onVolumeChanged(int value)
{
    m_volumeGuard = true;
    setVolumeSliders(value);
    m_volumeGuard = false;
}

void VLCRecordPlayer::on_btn_play_clicked()
{
    if (!m_ended && !m_stopped) {
        if (m_paused)
            m_player->resume();
        else
            m_player->pause();
    } else {
        play();
    }
}

void VLCRecordPlayer::on_slider_play_valueChanged(int value)
{
    if (m_positionGuard)
        return;
    if (m_ended)
        play();
    m_player->setTime(value);
}

void VLCRecordPlayer::on_btn_next_clicked()
{
    m_url.clear();
    if (m_media && m_player)
        releaseMedia();
    emit sig_nextVideo();
}

void VLCRecordPlayer::on_btn_volume_clicked()
{
    if (!m_audio)
        return;
    const bool muted = m_audio->getMute();
    m_btnVolume->setIcon(muted ? m_iconVolume : m_iconMute);
    m_fullCtrl->setVolumeIcon(muted ? m_iconVolume : m_iconMute);
    m_audio->setMute(!muted);
}

void VLCRecordPlayer::on_slider_volume_valueChanged(int value)
{
    if (m_volumeGuard || !m_audio)
        return;
    m_audio->setVolume(value);
}

void VLCRecordPlayer::on_btn_fullscreen_clicked()
{
    QWidget *page = parentWidget();
    if (page && page->isFullScreen()) {
        m_fullCtrl->hide();
        m_ctrl->show();
        m_fullScreen = false;
    } else {
        m_fullCtrl->setAutoHide(m_player->length() >= 3000);
        m_fullCtrl->show();
        m_ctrl->hide();
        m_fullScreen = true;
    }
    emit sig_fullScreen(m_fullScreen);
    // The video has the place of the inline bar now (or gives it back): centred on its new size.
    layout()->activate();
    centreReplay();
}

void VLCRecordPlayer::timerEvent(QTimerEvent *event)
{
    const auto step = [this](int &timer, int &frame, const QList<QIcon> &frames) {
        setPlayIcons(frames.at(frame));
        if (++frame >= frames.size()) {
            killTimer(timer);
            timer = -1;
            frame = 0;
        }
    };
    if (event->timerId() == m_playTimer)
        step(m_playTimer, m_playFrame, m_playFrames);
    else if (event->timerId() == m_pauseTimer)
        step(m_pauseTimer, m_pauseFrame, m_pauseFrames);
    else
        QWidget::timerEvent(event);
}

void VLCRecordPlayer::mousePressEvent(QMouseEvent *event)
{
    if (m_fullScreen && m_fullCtrl->isHidden())
        m_fullCtrl->show();
    on_btn_play_clicked();
    QWidget::mousePressEvent(event);
}

// The replay window and the full-screen bar are top-level windows: placed in screen
// coordinates of the player.
void VLCRecordPlayer::centreReplay()
{
    const QPoint centre = m_video->mapToGlobal(m_video->rect().center());
    m_replayWindow->move(centre - QPoint(m_replayWindow->width() / 2, m_replayWindow->height() / 2));
}

void VLCRecordPlayer::placeBars()
{
    const int w = width();
    const int h = m_fullCtrl->height();
    const QPoint topLeft = mapToGlobal(QPoint(int((w - w * 0.8) * 0.5), rect().bottom() - 10 - h));
    m_fullCtrl->setGeometry(QRect(topLeft, QSize(int(w * 0.8), h)));
    m_label->setGeometry(m_unplayable ? m_video->geometry() : rect());
    centreReplay();
}

void VLCRecordPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBars();
}

void VLCRecordPlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeBars();
    if (m_fullScreen)
        on_btn_fullscreen_clicked();
}

void VLCRecordPlayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_fullScreen)
        m_fullCtrl->hide();
}

void VLCRecordPlayer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_unplayable)
        m_label->setText(unplayableText());
}
