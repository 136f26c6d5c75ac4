#pragma once

#include "Vlc.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class VLCGroupingControl;
class VlcInstance;
class VlcMedia;
class VlcMediaPlayer;
class VlcWidgetVideo;

// A live stream tile: one RTSP stream at 16:9, status texts over the picture, an optional
// overlay (title, full-screen button), selection by a double press.
class VLCGroupingPlayer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAutoHideMs = 3500;
    static constexpr int kDoublePressMs = 500;

    explicit VLCGroupingPlayer(QWidget *parent = nullptr);
    VLCGroupingPlayer(int width, int height, QWidget *parent = nullptr);
    ~VLCGroupingPlayer() override;

    bool open(const QString &url, bool showOverlay);
    bool play();
    bool stop();
    void showMessage(const QString &text, bool autoHide);
    void setTitle(const QString &title);
    void setChannel(int channel);
    int channel() const { return m_channel; }
    void setFullScreenIcon(bool fullScreen);
    void setSelectable(bool selectable);
    void setSelected(bool selected);
    bool isSelectable() const { return m_selectable; }
    bool isSelected() const { return m_selected; }

    // For tests and pages: the parts of the tile.
    VLCGroupingControl *overlay() const { return m_overlay; }
    VlcWidgetVideo *videoWidget() const { return m_video; }
    VlcMediaPlayer *mediaPlayer() const { return m_player; }
    VlcMedia *media() const { return m_media; }
    QLabel *messageLabel() const { return m_label; }
    QString message() const { return m_message; }

signals:
    void sig_select(VLCGroupingPlayer *player);
    void sig_fullScreen(VLCGroupingPlayer *player);

public slots:
    void onMediaStateChanged(Vlc::State state);
    void resetPlayerCtrlPos();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void adjustVideoGeometry();

    QVBoxLayout *m_layout = nullptr;
    VlcWidgetVideo *m_video = nullptr;
    VlcInstance *m_instance = nullptr;
    VlcMediaPlayer *m_player = nullptr;
    VlcMedia *m_media = nullptr;
    VLCGroupingControl *m_overlay = nullptr;
    bool m_overlayWanted = false;
    bool m_fitting = false;
    // The geometry the last fit gave a plain tile, and the top of the place it was given
    // (the fit moves the tile down within that place, never further at each fit).
    QRect m_fitted;
    int m_placeTop = 0;
    bool m_selected = false;
    bool m_selectable = false;
    int m_channel = -1;
    QLabel *m_label = nullptr;
    QString m_message;
    QTimer m_hideTimer;
    QTimer m_doublePress;
};
