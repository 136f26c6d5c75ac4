#include "VlcAudio.h"

#include "VlcMediaPlayer.h"

#include <vlc/vlc.h>

VlcAudio::VlcAudio(VlcMediaPlayer *player)
    : QObject(player)
    , m_player(player)
{}

int VlcAudio::volume() const
{
    return m_player->core() ? libvlc_audio_get_volume(m_player->core()) : -1;
}

bool VlcAudio::getMute() const
{
    return m_player->core() && libvlc_audio_get_mute(m_player->core()) == 1;
}

void VlcAudio::setVolume(int volume)
{
    if (m_player->core())
        libvlc_audio_set_volume(m_player->core(), qBound(0, volume, 200));
}

void VlcAudio::setMute(bool mute)
{
    if (m_player->core())
        libvlc_audio_set_mute(m_player->core(), mute ? 1 : 0);
}

bool VlcAudio::toggleMute()
{
    const bool mute = !getMute();
    setMute(mute);
    return mute;
}
