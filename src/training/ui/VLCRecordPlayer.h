#pragma once

#include "Vlc.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class SliderVideoProgress;
class TransparentWidget;
class VLCRecordFullScreenCtrl;
class VlcAudio;
class VlcInstance;
class VlcMedia;
class VlcMediaPlayer;
class VlcWidgetVideo;

// Plays one recorded file of the device (an HTTP address of its file server) with an
// inline control bar, a replay button at the end and a full-screen bar. A file that cannot
// be played, or that breaks off before its end (damaged), says so over the video instead.
class VLCRecordPlayer : public QWidget
{
    Q_OBJECT
public:
    explicit VLCRecordPlayer(QWidget *parent = nullptr);
    ~VLCRecordPlayer() override;

    bool setUrl(const QString &url);
    bool play();
    bool stop();
    void showMessage(const QString &text);

    // Time text "mm:ss/mm:ss" of a position and a length in ms (minutes may pass 99).
    static QString timeText(qint64 positionMs, qint64 lengthMs);

    // The parts, for pages and tests.
    VlcMediaPlayer *mediaPlayer() const { return m_player; }
    VlcWidgetVideo *videoWidget() const { return m_video; }
    // The inline control bar below the video (slider and buttons).
    QWidget *controlBar() const { return m_ctrl; }
    QWidget *replayWindow() const;
    QToolButton *replayButton() const { return m_replay; }
    QToolButton *playButton() const { return m_btnPlay; }
    QLabel *timeLabel() const { return m_labelTime; }
    QLabel *messageLabel() const { return m_label; }
    SliderVideoProgress *progressSlider() const { return m_sliderPlay; }
    VLCRecordFullScreenCtrl *fullScreenCtrl() const { return m_fullCtrl; }
    bool isPaused() const { return m_paused; }
    bool isEnded() const { return m_ended; }
    bool isStopped() const { return m_stopped; }
    QString url() const { return m_url; }

signals:
    void sig_fullScreen(bool fullScreen);
    void sig_nextVideo();

public slots:
    void onStateChanged(Vlc::State state);
    void onLengthChanged(int length);
    void onTimeChanged(int time);
    void onEnd();
    void onPaused();
    void onPlaying();
    void onStopped();
    void onVolumeChanged(int value);
    void on_btn_play_clicked();
    void on_slider_play_valueChanged(int value);
    void on_btn_next_clicked();
    void on_btn_volume_clicked();
    void on_slider_volume_valueChanged(int value);
    void on_btn_fullscreen_clicked();

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void setTimeTexts(const QString &text);
    void setPlayIcons(const QIcon &icon);
    void setProgress(int value);
    void setProgressRange(int max);
    void setVolumeSliders(int value);
    void centreReplay();
    void placeBars();
    void releaseMedia();
    // The file could not be played: said over the video, the player stopped.
    void onError();
    void hideUnplayable();
    // Over the video: damaged, or not playable at all.
    QString unplayableText() const;

    VlcInstance *m_instance = nullptr;
    VlcMediaPlayer *m_player = nullptr;
    QPointer<VlcMedia> m_media;
    VlcAudio *m_audio = nullptr;
    QString m_url;
    bool m_positionGuard = false;
    bool m_volumeGuard = false;
    bool m_paused = false;
    bool m_ended = false;
    bool m_stopped = false;
    bool m_fullScreen = false;
    // The message label tells, over the video, that the file could not be played.
    bool m_unplayable = false;
    bool m_damaged = false;

    VlcWidgetVideo *m_video = nullptr;
    QWidget *m_ctrl = nullptr;
    SliderVideoProgress *m_sliderPlay = nullptr;
    SliderVideoProgress *m_sliderVolume = nullptr;
    QToolButton *m_btnPlay = nullptr;
    QToolButton *m_btnNext = nullptr;
    QToolButton *m_btnVolume = nullptr;
    QToolButton *m_btnFullscreen = nullptr;
    QLabel *m_labelTime = nullptr;
    TransparentWidget *m_replayWindow = nullptr;
    QToolButton *m_replay = nullptr;
    QLabel *m_label = nullptr;
    VLCRecordFullScreenCtrl *m_fullCtrl = nullptr;

    QIcon m_iconPlay, m_iconPause, m_iconNext, m_iconVolume, m_iconMute, m_iconFull, m_iconNormal;
    QList<QIcon> m_playFrames, m_pauseFrames;
    int m_playTimer = -1, m_playFrame = 0;
    int m_pauseTimer = -1, m_pauseFrame = 0;
};
