#pragma once

#include <QObject>

class VlcMediaPlayer;

// The sound of one player (libvlc media only; a live stream plays no sound).
class VlcAudio : public QObject
{
    Q_OBJECT
public:
    explicit VlcAudio(VlcMediaPlayer *player);

    int volume() const;
    bool getMute() const;

public slots:
    void setVolume(int volume);
    void setMute(bool mute);
    bool toggleMute();

signals:
    void volumeChanged(int volume);
    void muteChanged(bool mute);

private:
    friend class VlcMediaPlayer;
    VlcMediaPlayer *m_player;
};
