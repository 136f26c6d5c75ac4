#include "VLCRecordFullScreenCtrl.h"

#include "PageWindowFollower.h"
#include "SliderVideoProgress.h"
#include "WindowLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *makeButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(40, 40);
    b->setIconSize(QSize(36, 36));
    return b;
}

} // namespace

VLCRecordFullScreenCtrl::VLCRecordFullScreenCtrl(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // All of the bar takes presses (they would pause the video below): where it cannot be
    // see-through it shows the bars' face.
    WindowLook::setTranslucent(this, {this}, WindowLook::barFaceRadius);
    setObjectName(QStringLiteral("VLCRecordFullScreenCtrl"));
    new PageWindowFollower(this);
    resize(700, 87);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(12);
    layout->setContentsMargins(9, 0, 9, 9);
    m_sliderPlay = new SliderVideoProgress(this);
    m_sliderPlay->setObjectName(QStringLiteral("slider_play"));
    layout->addWidget(m_sliderPlay);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(12);
    m_play = makeButton(this, "btn_play");
    m_next = makeButton(this, "btn_next");
    row->addWidget(m_play);
    row->addWidget(m_next);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_time = new QLabel(QStringLiteral("00:00/00:00"), this);
    m_time->setObjectName(QStringLiteral("label_playTime"));
    row->addWidget(m_time);
    row->addStretch(1);
    auto *volume = new QHBoxLayout;
    volume->setObjectName(QStringLiteral("hLayout_2"));
    volume->setSpacing(6);
    volume->setContentsMargins(0, 0, 12, 0);
    m_volume = makeButton(this, "btn_volume");
    m_sliderVolume = new SliderVideoProgress(this);
    m_sliderVolume->setObjectName(QStringLiteral("slider_volume"));
    m_sliderVolume->setFixedWidth(132);
    m_sliderVolume->setMaximum(100);
    volume->addWidget(m_volume);
    volume->addWidget(m_sliderVolume);
    row->addLayout(volume);
    m_fullscreen = makeButton(this, "btn_fullscreen");
    row->addWidget(m_fullscreen);
    layout->addLayout(row);
    m_fullscreen->setIcon(QIcon(QStringLiteral(":/resources/images/video/normal_screen.png")));
    m_next->setIcon(QIcon(QStringLiteral(":/resources/images/video/next_play.png")));
    m_volume->setIcon(QIcon(QStringLiteral(":/resources/images/video/volume.png")));

    m_timer.setInterval(3000);
    connect(&m_timer, &QTimer::timeout, this, &VLCRecordFullScreenCtrl::onTimeroutAutoHide);
    connect(m_play, &QToolButton::clicked, this, [this] {
        restartTimer();
        emit sig_playButtonClicked();
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        restartTimer();
        emit sig_nextButtonClicked();
    });
    connect(m_volume, &QToolButton::clicked, this, [this] {
        restartTimer();
        emit sig_muteButtonClicked();
    });
    connect(m_sliderVolume, &QSlider::valueChanged, this, [this](int v) {
        restartTimer();
        emit sig_volumeSliderChanged(v);
    });
    connect(m_sliderPlay, &SliderVideoProgress::sig_moving, this, [this] {
        restartTimer();
        if (isHidden())
            show();
    });
    connect(m_sliderPlay, &QSlider::valueChanged, this, &VLCRecordFullScreenCtrl::sig_playSliderChanged);
    connect(m_fullscreen, &QToolButton::clicked, this, &VLCRecordFullScreenCtrl::sig_fullScreenClicked);
}

void VLCRecordFullScreenCtrl::restartTimer()
{
    if (m_autoHide)
        m_timer.start();
}

void VLCRecordFullScreenCtrl::setAutoHide(bool autoHide)
{
    m_autoHide = autoHide;
    if (autoHide && isVisible())
        m_timer.start();
    else if (!autoHide)
        m_timer.stop();
}

void VLCRecordFullScreenCtrl::setTimeText(const QString &text)
{
    m_time->setText(text);
}

QString VLCRecordFullScreenCtrl::timeText() const
{
    return m_time->text();
}

void VLCRecordFullScreenCtrl::setPlayIcon(const QIcon &icon)
{
    m_play->setIcon(icon);
}

void VLCRecordFullScreenCtrl::setVolumeIcon(const QIcon &icon)
{
    m_volume->setIcon(icon);
}

void VLCRecordFullScreenCtrl::setProgressRange(int min, int max)
{
    m_sliderPlay->setRange(min, max);
}

void VLCRecordFullScreenCtrl::setProgressValue(int value)
{
    m_sliderPlay->setValue(value);
}

void VLCRecordFullScreenCtrl::setVolumeValue(int value)
{
    m_sliderVolume->setValue(value);
}

void VLCRecordFullScreenCtrl::onTimeroutAutoHide()
{
    m_timer.stop();
    hide();
}

void VLCRecordFullScreenCtrl::paintEvent(QPaintEvent *event)
{
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    p.end();
    QWidget::paintEvent(event);
    QPainter q(this);
    q.fillRect(rect(), QColor(0, 0, 0, 1)); // nearly invisible, still takes presses
}

void VLCRecordFullScreenCtrl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_autoHide)
        m_timer.start();
}
