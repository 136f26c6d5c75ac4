#pragma once

#include "VlcVideoDelegate.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class VlcMediaPlayer;

// Paints the pictures of one player, kept at their aspect ratio on black.
class VlcWidgetVideo
    : public QWidget
    , public VlcVideoDelegate
{
    Q_OBJECT
public:
    explicit VlcWidgetVideo(QWidget *parent = nullptr);
    ~VlcWidgetVideo() override;

    void setMediaPlayer(VlcMediaPlayer *player);
    VlcMediaPlayer *mediaPlayer() const;

    void presentFrame(const QImage &frame) override;
    QSize displaySize() const override;
    QImage currentFrame() const { return m_frame; }
    quint64 framesPainted() const { return m_painted; }

signals:
    // After a picture was painted (for measurements).
    void framePainted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<VlcMediaPlayer> m_player;
    QImage m_frame;
    bool m_newFrame = false;
    quint64 m_painted = 0;
};
