#include "VideoWidget.h"

#include "AudioPlayback.h"
#include "DecodeThread.h"
#include "DecodeVideoThread.h"
#include "KrProgressIndicator.h"
#include "PlayEnd.h"
#include "VideoParam.h"
#include "VlcWidgetVideo.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

VideoWidget::VideoWidget(QWidget *parent)
    : VideoWidgetForm(parent)
{
    FrameParam::registerType();
    connect(m_sliderPosition, &QSlider::sliderReleased, this, [this] { onSeekFrame(m_sliderPosition->value()); });
    connect(m_sliderPosition, &QSlider::actionTriggered, this, &VideoWidget::onSliderAction);
    m_video->installEventFilter(this);
    m_labelPlaying->installEventFilter(this);
    retranslateUi();
    resetPositionUi();
    m_audio = new AudioPlayback(this);
    m_seekTimer.setSingleShot(true);
    m_seekTimer.setInterval(kSeekLimitMs);
    connect(&m_seekTimer, &QTimer::timeout, this, &VideoWidget::finishSeek);
    m_soundStartTimer.setInterval(kSoundPollMs);
    connect(&m_soundStartTimer, &QTimer::timeout, this, [this] {
        if (!m_param || m_param->pictureReady || m_soundWait.hasExpired(kSoundStartMs))
            startSound();
    });
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setTimerType(Qt::PreciseTimer); // a coarse one may come 5 % early
    m_reconnectTimer.setInterval(kReconnectMs);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &VideoWidget::reconnectNow);
    QMetaObject::connectSlotsByName(this);
}

VideoWidget::~VideoWidget()
{
    m_reconnectTimer.stop();
    releaseThreads();
}

void VideoWidget::retranslateUi()
{
    m_labelSlash->setText(tr("/"));
    if (m_lastSecond < 0)
        m_labelPosition->setText(tr("00:00"));
    if (!m_param || m_live || m_param->duration <= 0)
        m_labelDuration->setText(tr("00:00"));
    showTitle(m_url, m_live);
}

QImage VideoWidget::currentFrame() const
{
    return m_video->currentFrame();
}

QAudioOutput *VideoWidget::audioOutput() const
{
    return m_audio->output();
}

bool VideoWidget::play(const QString &url, bool live)
{
    stop();
    m_url = url;
    m_live = live;
    m_closing = false;
    m_failed = false;
    m_failuresInRow = 0;
    setPaused(false);
    m_sliderPosition->setVisible(!live);
    m_labelPosition->setVisible(!live);
    m_labelSlash->setVisible(!live);
    m_labelDuration->setVisible(!live);
    showTitle(m_url, m_live);
    if (url.isEmpty()) {
        m_btnPlay->setIcon(icon(QStringLiteral("play.png")));
        if (live)
            showMessage(tr("The live URL is empty. Please check the device or network."));
        return false;
    }
    startThreads();
    return true;
}

void VideoWidget::stop()
{
    m_reconnectTimer.stop();
    m_reconnectPending = false;
    m_seekTimer.stop();
    m_soundStartTimer.stop();
    m_seeking = false;
    if (m_busy->isAnimated())
        m_busy->stopAnimation();
    releaseThreads();
    m_failed = false;
    hideMessage();
    resetPositionUi();
    m_video->presentFrame(QImage());
}

void VideoWidget::resetPositionUi()
{
    m_lastSecond = -1;
    m_position = 0;
    m_labelPosition->setText(tr("00:00"));
    m_labelDuration->setText(tr("00:00"));
    m_sliderPosition->setRange(0, 0);
    m_sliderPosition->setValue(0);
    m_end->hide();
    m_ended = false;
}

// Both threads are the widget's children while they serve it; the video decoder and the
// sound start once the demultiplexer has found its streams.
void VideoWidget::startThreads()
{
    releaseThreads();
    hideMessage();
    m_param = std::make_shared<VideoParam>(m_url, m_live);
    m_param->logFailures = m_failuresInRow == 0; // a retry that fails again stays out of the log
    m_param->paused = m_paused;
    m_waitingFirstPicture = true;
    updateOutputSize();
    m_demux = new DecodeThread(m_param, this);
    m_videoThread = new DecodeVideoThread(m_param, this);
    for (QThread *t : {static_cast<QThread *>(m_demux.data()), static_cast<QThread *>(m_videoThread.data())})
        connect(t, &QThread::finished, t, &QObject::deleteLater);
    connect(m_videoThread, &DecodeVideoThread::sig_sendFrame, this, &VideoWidget::onRecvFrame);
    connect(m_videoThread, &DecodeVideoThread::sig_endFile, this, &VideoWidget::onEndFile);
    connect(m_demux, &DecodeThread::sig_ready, this, &VideoWidget::onStartDecodeAudioAndVideo);
    connect(m_demux, &DecodeThread::sig_error, this, &VideoWidget::onError);
    connect(m_demux, &DecodeThread::sig_audio, this, &VideoWidget::onAudioControl);
    connect(m_demux, &DecodeThread::sig_reconnect, this, &VideoWidget::onReconnect);
    m_demux->start(QThread::HighestPriority);
}

// Asks the threads to end and waits only a moment; none touches the widget any more.
void VideoWidget::releaseThreads()
{
    if (!m_param)
        return;
    m_param->stopAll();
    m_audio->stop();
    MediaThread::release({m_videoThread.data(), m_demux.data()}, this, kStopWaitMs);
    m_demux.clear();
    m_videoThread.clear();
    m_param.reset();
}

void VideoWidget::updateOutputSize()
{
    if (!m_param)
        return;
    const QSize size = m_video->displaySize();
    m_param->outputWidth = size.width();
    m_param->outputHeight = size.height();
}

void VideoWidget::onRecvFrame(const FrameParam &fp)
{
    if (sender() != m_videoThread || !m_param)
        return;
    --m_param->framesInFlight;
    // Pictures on their way when a pause or a seek began, or when reading failed, are
    // dropped: the picture (or the text instead of it) holds.
    if (m_closing || m_failed || (m_seeking && m_param->seekVideoRequest) || (m_paused && !m_seeking))
        return;
    m_failuresInRow = 0;
    hideMessage();
    m_video->presentFrame(fp.image);
    m_position = fp.time;
    if (!m_live) {
        const int second = int(fp.time);
        if (second != m_lastSecond) {
            m_lastSecond = second;
            m_labelPosition->setText(timeText(second));
            if (!m_sliderPosition->isSliderDown())
                m_sliderPosition->setValue(second);
        }
    }
    if (m_seeking && !m_param->seekVideoRequest)
        finishSeek();
}

// A seek to value seconds: the decoders hold while the demultiplexer moves, the busy
// indicator turns, and playing goes on (or stays paused) once the target's picture is
// shown, after kSeekLimitMs at the latest.
void VideoWidget::onSeekFrame(int value)
{
    if (!m_param || m_live)
        return;
    restartAt(qBound(0, value, qMax(0, m_sliderPosition->maximum())), true);
}

void VideoWidget::restartAt(double seconds, bool busy)
{
    if (!m_seeking)
        m_resumeAfterSeek = !m_paused;
    m_seeking = true;
    m_ended = false;
    m_failed = false; // the text goes with the first picture of the new position
    m_end->hide();
    m_param->paused = true;
    m_param->seekTarget = seconds;
    m_param->seekVideoRequest = true;
    m_param->endOfFile = false;
    m_param->videoDrained = false;
    m_param->audioDrained = false;
    m_param->resetClocks();
    ++m_param->serial;
    m_param->seekRequest = true;
    m_param->wakeAll();
    m_audio->restart();
    m_lastSecond = int(seconds);
    m_position = seconds;
    m_labelPosition->setText(timeText(int(seconds)));
    m_sliderPosition->setValue(int(seconds));
    if (busy) {
        m_busy->setStopTime(kSeekLimitMs);
        m_busy->startAnimation(false);
    }
    m_seekTimer.start();
}

void VideoWidget::finishSeek()
{
    if (!m_seeking)
        return;
    m_seeking = false;
    m_seekTimer.stop();
    if (m_busy->isAnimated())
        m_busy->stopAnimation();
    if (m_param)
        m_param->seekVideoRequest = false;
    setPaused(!m_resumeAfterSeek);
}

void VideoWidget::setPaused(bool paused)
{
    const bool resumed = m_paused && !paused;
    m_paused = paused;
    m_btnPlay->setIcon(icon(paused ? QStringLiteral("play.png") : QStringLiteral("pause.png")));
    if (!m_param)
        return;
    m_param->paused = paused;
    if (resumed && m_live) {
        // A live source goes on at what is live now: what came during the pause is dropped.
        ++m_param->serial;
        m_param->wakeAll();
        m_audio->restart();
        return;
    }
    onAudioControl(paused ? 0 : 1);
}

void VideoWidget::onStartDecodeAudioAndVideo(bool video, bool audio)
{
    if (sender() != m_demux || !m_param)
        return;
    if (video && m_videoThread && !m_videoThread->isRunning() && !m_videoThread->isFinished()) {
        m_videoThread->start(QThread::HighestPriority);
        if (!m_live) {
            const int duration = int(m_param->duration);
            m_labelDuration->setText(timeText(duration));
            m_sliderPosition->setRange(0, duration);
        }
    }
    // The sound starts once the first picture is decoded (that takes a moment longer), or
    // after kSoundStartMs without one; the picture shows as the sound is heard.
    if (!audio || !m_audio->start(m_param, m_muted ? 0.0 : m_volume, m_waitingFirstPicture)) {
        m_param->audioEnabled = false;
    } else if (m_waitingFirstPicture) {
        m_soundWait.start();
        m_soundStartTimer.start();
    }
}

void VideoWidget::onAudioControl(int type)
{
    if (type == 0)
        m_audio->suspend();
    else if (!m_paused && !m_seeking && !m_waitingFirstPicture)
        m_audio->resume();
}

void VideoWidget::startSound()
{
    if (!m_waitingFirstPicture)
        return;
    m_waitingFirstPicture = false;
    m_soundStartTimer.stop();
    onAudioControl(1);
}

void VideoWidget::onError(const QString &text)
{
    if (sender() != m_demux)
        return;
    ++m_failuresInRow;
    m_video->presentFrame(QImage());
    // A file stops where its reading failed: the text stays until a seek or replay.
    if (!m_live && m_param && m_param->opened)
        stopOnFailure(text);
    else
        showMessage(text);
}

void VideoWidget::stopOnFailure(const QString &text)
{
    showMessage(text);
    m_failed = true;
    m_audio->suspend();
    m_btnPlay->setIcon(icon(QStringLiteral("play.png")));
}

void VideoWidget::onReconnect()
{
    if (sender() != m_demux || !m_live)
        return;
    releaseThreads();
    if (isVisible())
        m_reconnectTimer.start();
    else
        m_reconnectPending = true;
}

void VideoWidget::reconnectNow()
{
    if (m_url.isEmpty() || !m_live)
        return;
    if (!isVisible()) {
        m_reconnectPending = true;
        return;
    }
    startThreads();
}

void VideoWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutOverPicture();
    if (m_reconnectPending) {
        m_reconnectPending = false;
        m_reconnectTimer.start();
    }
}

void VideoWidget::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    stop();
    QWidget::closeEvent(event);
}

void VideoWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

bool VideoWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_video) {
            layoutOverPicture();
            updateOutputSize();
        } else if (watched == m_labelPlaying) {
            showTitle(m_url, m_live);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VideoWidget::on_btn_play_clicked()
{
    if (m_ended || m_failed) {
        on_btn_replay_clicked();
        return;
    }
    if (!m_param)
        return;
    if (m_seeking)
        m_resumeAfterSeek = !m_resumeAfterSeek; // applies when the seek ends
    else
        setPaused(!m_paused);
}

void VideoWidget::on_btn_replay_clicked()
{
    if (!m_param || m_live)
        return;
    m_param->clearQueues();
    resetPositionUi();
    m_labelDuration->setText(timeText(int(m_param->duration)));
    m_sliderPosition->setRange(0, int(m_param->duration));
    restartAt(0, false);
}

void VideoWidget::on_btn_volume_clicked()
{
    m_volumeFromButton = true;
    if (m_muted) {
        m_muted = false;
        if (m_volume <= 0)
            m_volume = 0.1;
        m_sliderVolume->setValue(qRound(m_volume * 100));
        m_btnVolume->setIcon(icon(QStringLiteral("volume.png")));
    } else {
        m_muted = true;
        m_sliderVolume->setValue(0);
        m_btnVolume->setIcon(icon(QStringLiteral("mute.png")));
    }
    m_volumeFromButton = false;
    applyVolume();
}

void VideoWidget::on_slider_volume_valueChanged(int value)
{
    if (m_volumeFromButton)
        return;
    m_volume = value / 100.0;
    m_muted = value == 0;
    m_btnVolume->setIcon(icon(m_muted ? QStringLiteral("mute.png") : QStringLiteral("volume.png")));
    applyVolume();
}

void VideoWidget::applyVolume()
{
    m_audio->setVolume(m_muted ? 0.0 : m_volume);
}

void VideoWidget::on_btn_fullScreen_clicked()
{
    m_fullScreen = !m_fullScreen;
    m_btnFullScreen->setIcon(
        icon(m_fullScreen ? QStringLiteral("normal_screen.png") : QStringLiteral("full_screen.png")));
    m_btnFullScreen->setIconSize(QSize(36, 36));
    // A window of its own covers its screen itself (a child's owner does it on the signal);
    // the geometry is set too where no window manager acts on the state.
    if (isWindow()) {
        if (m_fullScreen) {
            m_normalGeometry = geometry();
            showFullScreen();
            setGeometry(screen()->geometry());
        } else {
            showNormal();
            setGeometry(m_normalGeometry);
        }
    }
    emit sig_fullScreen(m_fullScreen);
}

void VideoWidget::on_btn_upward_clicked()
{
    emit sig_upward(m_url);
}

void VideoWidget::onEndFile()
{
    if (sender() != m_videoThread)
        return;
    finishSeek(); // a seek to the very end ends here
    // The last picture came well before the file's length: the rest cannot be read.
    if (!m_live && m_param && PlayEnd::isShort(qint64(m_position * 1000), qint64(m_param->duration * 1000))) {
        stopOnFailure(tr("This video is damaged: it cannot be played to its end."));
        return;
    }
    m_ended = true;
    m_btnPlay->setIcon(icon(QStringLiteral("play.png")));
    layoutOverPicture();
    m_end->raise();
    m_end->show();
}

void VideoWidget::on_btn_nextPlay_clicked()
{
    m_end->hide();
    emit sig_nextVideo();
}

// Clicks and the wheel on the position slider seek at once; a drag seeks when released.
void VideoWidget::onSliderAction(int action)
{
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction)
        return;
    onSeekFrame(m_sliderPosition->sliderPosition());
}
