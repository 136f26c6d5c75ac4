#include "VideoWidgetForm.h"

#include "JumpSliderStyle.h"
#include "KrProgressIndicator.h"
#include "VlcWidgetVideo.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kVideo = QStringLiteral(":/resources/images/video/");
const QString kOwn = QStringLiteral(":/resources/images/stream_player/");

QToolButton *makeButton(QWidget *parent, const char *name, const QString &icon, int size, int iconSize)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(size, size);
    b->setIconSize(QSize(iconSize, iconSize));
    b->setIcon(QIcon(icon));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QSlider *makeSlider(QWidget *parent, const char *name)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setStyle(new JumpSliderStyle(s));
    s->setFocusPolicy(Qt::NoFocus);
    return s;
}

const char *kStyle = R"(
#VideoWidget { background-color: #000000; }
#widget_ctrl { background-color: #1F2329; }
#widget_ctrl QToolButton, #widget_end QToolButton { border: none; background: transparent; }
#widget_ctrl QToolButton:pressed { background: rgba(255, 255, 255, 40); border-radius: 6px; }
#widget_ctrl QLabel { font-family: "Microsoft YaHei"; font-size: 18px; color: #FFFFFF; }
#widget_ctrl QSlider::groove:horizontal { height: 6px; border-radius: 3px; background: rgba(255, 255, 255, 70); }
#widget_ctrl QSlider::sub-page:horizontal { height: 6px; border-radius: 3px; background: #3296FA; }
#widget_ctrl QSlider::handle:horizontal { width: 16px; height: 16px; margin: -5px 0; border-radius: 8px; background: #FFFFFF; }
#label_message { color: white; background: rgb(0, 0, 0); font: 24px; }
#widget_end { background: rgba(0, 0, 0, 150); }
)";

} // namespace

VideoWidgetForm::VideoWidgetForm(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
}

QIcon VideoWidgetForm::icon(const QString &file)
{
    return QIcon(kVideo + file);
}

void VideoWidgetForm::buildForm()
{
    setObjectName(QStringLiteral("VideoWidget"));
    setAttribute(Qt::WA_StyledBackground);
    resize(960, 600);
    setStyleSheet(QLatin1String(kStyle));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_video = new VlcWidgetVideo(this);
    m_video->setObjectName(QStringLiteral("widget_video"));
    outer->addWidget(m_video, 1);

    m_ctrl = new QWidget(this);
    m_ctrl->setObjectName(QStringLiteral("widget_ctrl"));
    m_ctrl->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(m_ctrl);
    auto *bar = new QVBoxLayout(m_ctrl);
    bar->setSpacing(4);
    bar->setContentsMargins(15, 8, 15, 8);
    m_sliderPosition = makeSlider(m_ctrl, "slider_position");
    m_sliderPosition->setMinimumHeight(20);
    bar->addWidget(m_sliderPosition);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_btnPlay = makeButton(m_ctrl, "btn_play", kVideo + QStringLiteral("pause.png"), 40, 36);
    row->addWidget(m_btnPlay);
    m_labelPlaying = makeLabel(m_ctrl, "label_playing");
    m_labelPlaying->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_labelPlaying, 1);
    m_labelPosition = makeLabel(m_ctrl, "label_position");
    m_labelSlash = makeLabel(m_ctrl, "label_slash");
    m_labelDuration = makeLabel(m_ctrl, "label_duration");
    row->addWidget(m_labelPosition);
    row->addWidget(m_labelSlash);
    row->addWidget(m_labelDuration);
    row->addSpacing(16);
    m_btnVolume = makeButton(m_ctrl, "btn_volume", kVideo + QStringLiteral("volume.png"), 40, 36);
    row->addWidget(m_btnVolume);
    m_sliderVolume = makeSlider(m_ctrl, "slider_volume");
    m_sliderVolume->setFixedWidth(120);
    m_sliderVolume->setRange(0, 100);
    m_sliderVolume->setValue(100);
    row->addWidget(m_sliderVolume);
    m_btnFullScreen = makeButton(m_ctrl, "btn_fullScreen", kVideo + QStringLiteral("full_screen.png"), 40, 36);
    row->addWidget(m_btnFullScreen);
    m_btnUpward = makeButton(m_ctrl, "btn_upward", kOwn + QStringLiteral("upward.png"), 40, 36);
    row->addWidget(m_btnUpward);
    bar->addLayout(row);

    // Over the picture: the message, the end overlay and the busy indicator.
    m_labelMessage = makeLabel(m_video, "label_message");
    m_labelMessage->setAlignment(Qt::AlignCenter);
    m_labelMessage->setWordWrap(true);
    m_labelMessage->hide();
    m_end = new QWidget(m_video);
    m_end->setObjectName(QStringLiteral("widget_end"));
    m_end->setAttribute(Qt::WA_StyledBackground);
    auto *endRow = new QHBoxLayout(m_end);
    endRow->setSpacing(80);
    endRow->addStretch(1);
    m_btnReplay = makeButton(m_end, "btn_replay", kVideo + QStringLiteral("replay.png"), 100, 100);
    m_btnNextPlay = makeButton(m_end, "btn_nextPlay", kOwn + QStringLiteral("next.png"), 100, 100);
    endRow->addWidget(m_btnReplay);
    endRow->addWidget(m_btnNextPlay);
    endRow->addStretch(1);
    m_end->hide();
    m_busy = new KrProgressIndicator(m_video);
    m_busy->hide();
}

// "Playing: " and the source's name, shortened to the room there is.
void VideoWidgetForm::showTitle(const QString &source, bool live)
{
    if (source.isEmpty()) {
        m_labelPlaying->clear();
        return;
    }
    const QUrl url(source);
    QString name = live ? url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) : QFileInfo(url.path()).fileName();
    if (name.isEmpty())
        name = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    m_titleText = tr("Playing: ") + name;
    m_labelPlaying->setText(
        m_labelPlaying->fontMetrics().elidedText(m_titleText, Qt::ElideMiddle, qMax(0, m_labelPlaying->width())));
    m_labelPlaying->setToolTip(m_titleText);
}

QString VideoWidgetForm::timeText(int seconds)
{
    seconds = qMax(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString VideoWidgetForm::message() const
{
    return m_labelMessage->isVisible() ? m_labelMessage->text() : QString();
}

void VideoWidgetForm::showMessage(const QString &text)
{
    m_labelMessage->setText(text);
    layoutOverPicture();
    m_labelMessage->raise();
    m_labelMessage->show();
}

void VideoWidgetForm::hideMessage()
{
    m_labelMessage->hide();
}

void VideoWidgetForm::layoutOverPicture()
{
    m_labelMessage->setGeometry(m_video->rect());
    m_end->setGeometry(m_video->rect());
}
