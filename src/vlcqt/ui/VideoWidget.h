#pragma once

#include "FrameParam.h"
#include "VideoWidgetForm.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class AudioPlayback;
class DecodeThread;
class DecodeVideoThread;
class QAudioOutput;
class VideoParam;

// The FFmpeg stream player, on its form (VideoWidgetForm): a file plays with its sound,
// pauses, seeks and ends with the replay overlay; when its reading fails, or it breaks off
// well before its length (damaged), the text stays instead of the picture until a seek or
// replay (the play button replays then). A live stream resumes at live after a pause; one
// that is lost connects again after kReconnectMs while the widget is visible (else when it
// is shown). A busy indicator turns while a seek runs.
class VideoWidget : public VideoWidgetForm
{
    Q_OBJECT
public:
    static constexpr int kReconnectMs = 2000;
    static constexpr int kSeekLimitMs = 2000;
    static constexpr int kStopWaitMs = 150;
    static constexpr int kSoundStartMs = 1000;
    static constexpr int kSoundPollMs = 5;

    explicit VideoWidget(QWidget *parent = nullptr);
    ~VideoWidget() override;

    // Plays url from its start: a file, or with live a stream (no position, no end). An
    // empty address plays nothing and is false (a live one says why over the picture).
    bool play(const QString &url, bool live);
    // Stops playing; threads still busy end on their own.
    void stop();

    QString url() const { return m_url; }
    bool isLive() const { return m_live; }
    bool isPaused() const { return m_paused; }
    bool isEnded() const { return m_ended; }
    bool isSeeking() const { return m_seeking; }
    bool isMuted() const { return m_muted; }
    // The volume that playing restores (0..1), whatever mute does.
    qreal volume() const { return m_volume; }
    bool isFullScreenMode() const { return m_fullScreen; }
    // The picture shown last (empty when none) and its time in seconds.
    QImage currentFrame() const;
    double position() const { return m_position; }
    // The sound output while a sound track plays; else null.
    QAudioOutput *audioOutput() const;

signals:
    void sig_upward(QString url);
    void sig_fullScreen(bool b);
    void sig_nextVideo();

public slots:
    void onRecvFrame(const FrameParam &fp);
    void onSeekFrame(int value);
    void onStartDecodeAudioAndVideo(bool video, bool audio);
    void onAudioControl(int type);
    void onReconnect();
    void on_btn_play_clicked();
    void on_btn_volume_clicked();
    void on_slider_volume_valueChanged(int value);
    void on_btn_fullScreen_clicked();
    void on_btn_upward_clicked();
    void onEndFile();
    void on_btn_nextPlay_clicked();
    void on_btn_replay_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void startThreads();
    void releaseThreads();
    void reconnectNow();
    void onError(const QString &text);
    // A file stopped where it is: its text stays instead of the picture.
    void stopOnFailure(const QString &text);
    void restartAt(double seconds, bool busy);
    void finishSeek();
    void setPaused(bool paused);
    void applyVolume();
    void startSound();
    void onSliderAction(int action);
    void updateOutputSize();
    void resetPositionUi();

    // What plays.
    QString m_url;
    bool m_live = false;
    std::shared_ptr<VideoParam> m_param;
    QPointer<DecodeThread> m_demux;
    QPointer<DecodeVideoThread> m_videoThread;
    AudioPlayback *m_audio = nullptr;
    int m_failuresInRow = 0;

    // Its state.
    bool m_paused = false;
    bool m_ended = false;
    bool m_failed = false; // a file's reading failed or broke off: its text shows until a seek or replay
    bool m_closing = false;
    bool m_seeking = false;
    bool m_resumeAfterSeek = false;
    bool m_reconnectPending = false;
    bool m_waitingFirstPicture = false;
    bool m_muted = false;
    bool m_volumeFromButton = false;
    bool m_fullScreen = false;
    qreal m_volume = 1.0;
    double m_position = 0;
    int m_lastSecond = -1;
    QRect m_normalGeometry;
    QTimer m_seekTimer;
    QTimer m_soundStartTimer;
    QElapsedTimer m_soundWait;
    QTimer m_reconnectTimer;
};
