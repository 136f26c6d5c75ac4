#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;
class SliderVideoProgress;

// The floating control bar of the recording player in full screen; hides itself after
// 3000 ms without use while auto-hide is on.
class VLCRecordFullScreenCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit VLCRecordFullScreenCtrl(QWidget *parent = nullptr);

    void setAutoHide(bool autoHide);
    bool autoHide() const { return m_autoHide; }
    void setTimeText(const QString &text);
    QString timeText() const;
    void setPlayIcon(const QIcon &icon);
    void setVolumeIcon(const QIcon &icon);
    void setProgressRange(int min, int max);
    void setProgressValue(int value);
    void setVolumeValue(int value);
    SliderVideoProgress *progressSlider() const { return m_sliderPlay; }
    SliderVideoProgress *volumeSlider() const { return m_sliderVolume; }
    QToolButton *playButton() const { return m_play; }

signals:
    void sig_playSliderChanged(int value);
    void sig_playButtonClicked();
    void sig_nextButtonClicked();
    void sig_muteButtonClicked();
    void sig_volumeSliderChanged(int value);
    void sig_fullScreenClicked();

public slots:
    void onTimeroutAutoHide();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void restartTimer();

    SliderVideoProgress *m_sliderPlay = nullptr;
    SliderVideoProgress *m_sliderVolume = nullptr;
    QToolButton *m_play = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_volume = nullptr;
    QToolButton *m_fullscreen = nullptr;
    QLabel *m_time = nullptr;
    QTimer m_timer;
    bool m_autoHide = false;
};
