#include "VlcMediaPlayer.h"

#include "FfmpegStream.h"
#include "PlayEnd.h"
#include "VlcAudio.h"
#include "VlcInstance.h"
#include "VlcLog.h"
#include "VlcMedia.h"
#include "VlcVideoDelegate.h"

#include <QMetaObject>

#include <cstring>
#include <vlc/vlc.h>

namespace {

const libvlc_event_type_t kEvents[] = {libvlc_MediaPlayerOpening,
                                       libvlc_MediaPlayerBuffering,
                                       libvlc_MediaPlayerPlaying,
                                       libvlc_MediaPlayerPaused,
                                       libvlc_MediaPlayerStopped,
                                       libvlc_MediaPlayerEndReached,
                                       libvlc_MediaPlayerEncounteredError,
                                       libvlc_MediaPlayerTimeChanged,
                                       libvlc_MediaPlayerLengthChanged,
                                       libvlc_MediaPlayerAudioVolume,
                                       libvlc_MediaPlayerMuted,
                                       libvlc_MediaPlayerUnmuted,
                                       libvlc_MediaPlayerVout};

} // namespace

VlcMediaPlayer::VlcMediaPlayer(VlcInstance *instance)
    : QObject(instance)
    , m_instance(instance)
{
    qRegisterMetaType<Vlc::State>("Vlc::State");
    m_audio = new VlcAudio(this);
    if (!instance || !instance->core())
        return;
    m_core = libvlc_media_player_new(instance->core());
    if (!m_core)
        return;
    libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_core);
    for (libvlc_event_type_t type : kEvents)
        libvlc_event_attach(events, type, &VlcMediaPlayer::onEvent, this);
    libvlc_video_set_callbacks(m_core, &VlcMediaPlayer::lockCallback, nullptr, &VlcMediaPlayer::displayCallback, this);
    libvlc_video_set_format_callbacks(m_core, &VlcMediaPlayer::formatCallback, &VlcMediaPlayer::cleanupCallback);
}

VlcMediaPlayer::~VlcMediaPlayer()
{
    if (m_stream) {
        disconnect(m_stream, nullptr, this, nullptr);
        m_stream->stop();
    }
    if (m_core) {
        libvlc_event_manager_t *events = libvlc_media_player_event_manager(m_core);
        for (libvlc_event_type_t type : kEvents)
            libvlc_event_detach(events, type, &VlcMediaPlayer::onEvent, this);
        libvlc_media_player_stop(m_core);
        libvlc_media_player_release(m_core);
    }
}

void VlcMediaPlayer::setVideoWidget(VlcVideoDelegate *widget)
{
    m_video = widget;
    videoSizeChanged();
}

void VlcMediaPlayer::videoSizeChanged()
{
    if (m_stream)
        m_stream->setOutputSize(m_video ? m_video->displaySize() : QSize());
}

qint64 VlcMediaPlayer::frameSourceTimeUs() const
{
    return streaming() && m_stream ? m_stream->lastSourceTimeUs() : 0;
}

bool VlcMediaPlayer::streaming() const
{
    return m_media && m_media->isStream();
}

void VlcMediaPlayer::open(VlcMedia *media)
{
    openOnly(media);
    play();
}

void VlcMediaPlayer::openOnly(VlcMedia *media)
{
    stop();
    ++m_generation; // events of the media played before are dropped
    m_media = media;
    m_time = 0;
    m_length = 0;
    m_visibleWidth = 0;
    m_visibleHeight = 0;
    m_pictureShown = false;
    m_errorText.clear();
    m_damaged = false;
    if (m_core)
        libvlc_media_player_set_media(m_core, media && !media->isStream() ? media->core() : nullptr);
}

void VlcMediaPlayer::play()
{
    if (!m_media)
        return;
    if (streaming()) {
        if (!m_stream) {
            m_stream = new FfmpegStream(this);
            connect(m_stream, &FfmpegStream::stateChanged, this, &VlcMediaPlayer::onStreamState);
            connect(m_stream, &FfmpegStream::frameReady, this, &VlcMediaPlayer::showFrame);
        }
        videoSizeChanged();
        if (!m_stream->isActive())
            m_stream->start(m_media->currentLocation(), qMax(0, m_media->networkCachingMs()));
        else if (m_state == Vlc::Paused)
            setState(Vlc::Playing);
        return;
    }
    if (!m_core || !m_media->core()) {
        m_errorText = m_media->notOpened().isEmpty() ? QStringLiteral("libvlc is not available")
                                                     : QStringLiteral("not opened: ") + m_media->notOpened();
        setState(Vlc::Error);
        return;
    }
    m_stopAsked = false;
    if (libvlc_media_player_get_state(m_core) == libvlc_Ended) {
        libvlc_media_player_stop(m_core);
        ++m_generation;
    }
    libvlc_media_player_play(m_core);
}

void VlcMediaPlayer::pause()
{
    if (streaming()) {
        if (m_state == Vlc::Playing) {
            setState(Vlc::Paused);
            emit paused();
        }
    } else if (m_core && libvlc_media_player_can_pause(m_core)) {
        libvlc_media_player_set_pause(m_core, 1);
    }
}

void VlcMediaPlayer::resume()
{
    if (streaming()) {
        if (m_state == Vlc::Paused) {
            setState(Vlc::Playing);
            emit playing();
        }
    } else if (m_core) {
        libvlc_media_player_set_pause(m_core, 0);
    }
}

void VlcMediaPlayer::togglePause()
{
    if (m_state == Vlc::Paused)
        resume();
    else
        pause();
}

void VlcMediaPlayer::stop()
{
    m_stopAsked = true;
    if (m_stream && m_stream->isActive())
        m_stream->stop();
    if (m_core) {
        // get_media adds a reference.
        if (libvlc_media_t *current = libvlc_media_player_get_media(m_core)) {
            libvlc_media_release(current);
            libvlc_media_player_stop(m_core);
        }
    }
    m_lastFrame = QImage();
    m_frames.take();
    if (m_video)
        m_video->presentFrame(QImage());
}

void VlcMediaPlayer::setTime(int time)
{
    if (m_core && !streaming())
        libvlc_media_player_set_time(m_core, libvlc_time_t(qMax(0, time)));
}

int VlcMediaPlayer::length() const
{
    if (m_core && !streaming())
        return int(qMax<libvlc_time_t>(0, libvlc_media_player_get_length(m_core)));
    return m_length;
}

void VlcMediaPlayer::setState(Vlc::State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void VlcMediaPlayer::onStreamState(Vlc::State state)
{
    if (state == Vlc::Playing && m_state == Vlc::Paused)
        return; // a paused live stream stays paused while its pictures go on
    setState(state);
    if (m_media)
        m_media->setStreamState(state);
    switch (state) {
    case Vlc::Opening:
        emit opening();
        break;
    case Vlc::Buffering:
        emit buffering(0.f);
        break;
    case Vlc::Playing:
        emit playing();
        break;
    case Vlc::Stopped:
        m_lastFrame = QImage();
        if (m_video)
            m_video->presentFrame(QImage());
        emit stopped();
        break;
    case Vlc::Error:
        m_errorText = m_stream ? m_stream->errorText() : QString();
        emit error();
        break;
    default:
        break;
    }
}

void VlcMediaPlayer::showFrame(const QImage &frame)
{
    if (m_state == Vlc::Paused)
        return;
    m_pictureShown = true;
    m_lastFrame = frame;
    if (m_video)
        m_video->presentFrame(frame);
    emit frameShown();
}

// GUI thread.
void VlcMediaPlayer::readVisibleSize()
{
    unsigned w = 0, h = 0;
    if (m_core && libvlc_video_get_size(m_core, 0, &w, &h) == 0 && w > 0 && h > 0) {
        m_visibleWidth = int(w);
        m_visibleHeight = int(h);
    }
}

void VlcMediaPlayer::takeLibvlcFrame()
{
    if (m_visibleWidth == 0)
        readVisibleSize();
    const QImage frame = m_frames.take();
    if (!frame.isNull() && m_state != Vlc::Stopped)
        showFrame(frame);
}

// libvlc thread: copy what is needed and queue it; libvlc is not called from here.
void VlcMediaPlayer::onEvent(const libvlc_event_t *event, void *data)
{
    auto *self = static_cast<VlcMediaPlayer *>(data);
    const int type = event->type;
    const int generation = self->m_generation.load();
    qint64 value = 0;
    float fvalue = 0.f;
    switch (type) {
    case libvlc_MediaPlayerBuffering:
        fvalue = event->u.media_player_buffering.new_cache;
        break;
    case libvlc_MediaPlayerTimeChanged:
        value = event->u.media_player_time_changed.new_time;
        break;
    case libvlc_MediaPlayerLengthChanged:
        value = event->u.media_player_length_changed.new_length;
        break;
    case libvlc_MediaPlayerAudioVolume:
        fvalue = event->u.media_player_audio_volume.volume;
        break;
    default:
        break;
    }
    QMetaObject::invokeMethod(
        self,
        [self, type, value, fvalue, generation] {
            if (generation == self->m_generation.load())
                self->handleEvent(type, value, fvalue);
        },
        Qt::QueuedConnection);
}

void VlcMediaPlayer::handleEvent(int type, qint64 value, float fvalue)
{
    if (streaming())
        return; // a late event of the media played before
    switch (type) {
    case libvlc_MediaPlayerOpening:
        setState(Vlc::Opening);
        emit opening();
        break;
    case libvlc_MediaPlayerBuffering:
        emit buffering(fvalue);
        break;
    case libvlc_MediaPlayerPlaying:
        setState(Vlc::Playing);
        emit playing();
        break;
    case libvlc_MediaPlayerPaused:
        setState(Vlc::Paused);
        emit paused();
        break;
    case libvlc_MediaPlayerStopped:
        // libvlc stops by itself after the end or an error: the player stays Ended (or in its
        // error, a damaged file's message kept) until a stop is asked.
        if ((m_state == Vlc::Ended || m_state == Vlc::Error) && !m_stopAsked)
            break;
        setState(Vlc::Stopped);
        emit stopped();
        break;
    case libvlc_MediaPlayerEndReached:
        // Nothing was shown and nothing has a length: libVLC found nothing in it to play.
        if (!m_pictureShown && length() <= 0) {
            m_errorText = QStringLiteral("libvlc found nothing to play in the media");
            setState(Vlc::Error);
            emit error();
            break;
        }
        // Stopped well before its length: the rest of the file cannot be read.
        if (PlayEnd::isShort(m_time, length())) {
            m_errorText = QStringLiteral("the media stopped at %1 ms of its %2 ms").arg(m_time).arg(length());
            m_damaged = true;
            setState(Vlc::Error);
            emit error();
            break;
        }
        setState(Vlc::Ended);
        emit end();
        break;
    case libvlc_MediaPlayerEncounteredError:
        m_errorText = QStringLiteral("libvlc could not play the media");
        m_damaged = m_pictureShown;
        setState(Vlc::Error);
        emit error();
        break;
    case libvlc_MediaPlayerTimeChanged:
        m_time = int(value);
        emit timeChanged(m_time);
        break;
    case libvlc_MediaPlayerLengthChanged:
        m_length = int(value);
        emit lengthChanged(m_length);
        break;
    case libvlc_MediaPlayerAudioVolume:
        emit m_audio->volumeChanged(qRound(fvalue * 100));
        break;
    case libvlc_MediaPlayerVout:
        readVisibleSize();
        break;
    case libvlc_MediaPlayerMuted:
        emit m_audio->muteChanged(true);
        break;
    case libvlc_MediaPlayerUnmuted:
        emit m_audio->muteChanged(false);
        break;
    default:
        break;
    }
}

bool VlcMediaPlayer::isHardwareChroma(const char *chroma)
{
    // VA-API ("VAO" and a digit or "P") and VDPAU ("VDV" and "VDO" and a digit) surfaces.
    return std::strncmp(chroma, "VAO", 3) == 0 || std::strncmp(chroma, "VDV", 3) == 0 ||
           std::strncmp(chroma, "VDO", 3) == 0;
}

unsigned VlcMediaPlayer::formatCallback(void **opaque, char *chroma, unsigned *width, unsigned *height,
                                        unsigned *pitches, unsigned *lines)
{
    auto *self = static_cast<VlcMediaPlayer *>(*opaque);
    // Pictures in the graphics card cannot reach memory: libVLC would search in vain for a
    // chain of converters to RV32. Refused, the decoder goes on to software pictures.
    if (isHardwareChroma(chroma)) {
        VlcLog::refusedHardwarePictures(chroma);
        return 0;
    }
    std::memcpy(chroma, "RV32", 4);
    self->m_width = *width;
    self->m_height = *height;
    pitches[0] = *width * 4;
    lines[0] = *height;
    self->m_buffer.assign(size_t(pitches[0]) * lines[0] + 64, 0);
    return 1;
}

void VlcMediaPlayer::cleanupCallback(void *opaque)
{
    auto *self = static_cast<VlcMediaPlayer *>(opaque);
    self->m_buffer.clear();
    self->m_buffer.shrink_to_fit();
}

void *VlcMediaPlayer::lockCallback(void *opaque, void **planes)
{
    auto *self = static_cast<VlcMediaPlayer *>(opaque);
    planes[0] = self->m_buffer.data();
    return nullptr;
}

void VlcMediaPlayer::displayCallback(void *opaque, void *)
{
    auto *self = static_cast<VlcMediaPlayer *>(opaque);
    if (self->m_buffer.empty())
        return;
    const QImage view(self->m_buffer.data(), int(self->m_width), int(self->m_height), int(self->m_width * 4),
                      QImage::Format_RGB32);
    const QSize visible(self->m_visibleWidth, self->m_visibleHeight);
    // The buffer holds the visible picture stretched to the decoder's aligned size.
    const bool stretched = !visible.isEmpty() && visible != view.size() && visible.width() <= view.width() &&
                           visible.height() <= view.height();
    const QImage frame = stretched ? view.scaled(visible, Qt::IgnoreAspectRatio, Qt::FastTransformation) : view.copy();
    if (self->m_frames.put(frame))
        QMetaObject::invokeMethod(
            self, [self] { self->takeLibvlcFrame(); }, Qt::QueuedConnection);
}
