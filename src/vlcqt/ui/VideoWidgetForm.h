#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QString>
#include <QWidget>

class KrProgressIndicator;
class QLabel;
class QSlider;
class QToolButton;
class VlcWidgetVideo;

// The look of the stream player (VideoWidget): the picture area over a bar with play/pause,
// "Playing: " and the source's name, position / duration and a position slider, volume,
// full screen and upward; over the picture a message, the end overlay with replay and next,
// and a busy indicator. The texts are the player's own (its translation context).
class VideoWidgetForm : public QWidget
{
    Q_DECLARE_TR_FUNCTIONS(VideoWidget)
public:
    explicit VideoWidgetForm(QWidget *parent = nullptr);

    // The text shown instead of the picture; empty while the picture shows.
    QString message() const;

protected:
    // A picture of the player's buttons (file name in the video pictures).
    static QIcon icon(const QString &file);
    // "mm:ss" of a position or length in seconds.
    static QString timeText(int seconds);
    // "Playing: " and the name of source (a stream's address without its account, a
    // file's name), shortened to the room there is; empty source: nothing.
    void showTitle(const QString &source, bool live);
    void showMessage(const QString &text);
    void hideMessage();
    // The message and the end overlay cover the picture.
    void layoutOverPicture();

    VlcWidgetVideo *m_video = nullptr;
    QWidget *m_ctrl = nullptr;
    QSlider *m_sliderPosition = nullptr;
    QToolButton *m_btnPlay = nullptr;
    QLabel *m_labelPlaying = nullptr;
    QLabel *m_labelPosition = nullptr;
    QLabel *m_labelSlash = nullptr;
    QLabel *m_labelDuration = nullptr;
    QToolButton *m_btnVolume = nullptr;
    QSlider *m_sliderVolume = nullptr;
    QToolButton *m_btnFullScreen = nullptr;
    QToolButton *m_btnUpward = nullptr;
    QLabel *m_labelMessage = nullptr;
    QWidget *m_end = nullptr;
    QToolButton *m_btnReplay = nullptr;
    QToolButton *m_btnNextPlay = nullptr;
    KrProgressIndicator *m_busy = nullptr;

private:
    void buildForm();

    QString m_titleText;
};
