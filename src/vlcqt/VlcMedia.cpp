#include "VlcMedia.h"

#include "FileTrust.h"
#include "LocalServiceCheck.h"
#include "Logger.h"
#include "VlcInstance.h"

#include <QMetaObject>
#include <QUrl>

#include <vlc/vlc.h>

VlcMedia::VlcMedia(const QString &location, VlcInstance *instance)
    : QObject(instance)
    , m_location(location)
{
    qRegisterMetaType<Vlc::State>("Vlc::State");
    m_stream = location.startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive);
    if (m_stream || !instance || !instance->core())
        return;
    // libvlc opens a file itself: nothing but a regular file is handed to it.
    const QUrl url(location);
    QString why;
    if (url.isLocalFile() && !FileTrust::isRegularFile(url.toLocalFile(), FileTrust::FollowLinks, &why)) {
        m_notOpened = why;
        Logger::s_add(QStringLiteral("VlcMedia: %1 not opened: %2").arg(url.toLocalFile(), why));
        return;
    }
    // A stream on this machine is opened only when this user's program serves it.
    const LocalServiceCheck::Finding server = LocalServiceCheck::ofUrl(url);
    if (!LocalServiceCheck::allow(server)) {
        m_notOpened = server.why();
        Logger::s_add(QStringLiteral("VlcMedia: not opened: %1").arg(m_notOpened));
        return;
    }
    m_core = libvlc_media_new_location(instance->core(), location.toUtf8().constData());
    if (!m_core)
        return;
    // libvlc 3's MP4 demuxer reads a stream that cannot seek fast (http) in file order and
    // takes a whole chunk at once: in a file without a sound track that chunk spans seconds
    // (a short file is one chunk), and the time it reports stops there while the pictures
    // go on. FFmpeg's demuxer reads sample by sample and its time follows the playback.
    if (!location.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        libvlc_media_add_option(m_core, ":demux=avformat,any");
    libvlc_event_attach(libvlc_media_event_manager(m_core), libvlc_MediaStateChanged, &VlcMedia::onEvent, this);
}

VlcMedia::~VlcMedia()
{
    if (m_core) {
        libvlc_event_detach(libvlc_media_event_manager(m_core), libvlc_MediaStateChanged, &VlcMedia::onEvent, this);
        libvlc_media_release(m_core);
    }
}

void VlcMedia::setOption(const QString &option)
{
    m_options << option;
    if (m_core)
        libvlc_media_add_option(m_core, option.toUtf8().constData());
}

int VlcMedia::networkCachingMs() const
{
    static const QString key = QStringLiteral(":network-caching=");
    for (int i = m_options.size() - 1; i >= 0; --i) {
        if (!m_options.at(i).startsWith(key))
            continue;
        bool ok = false;
        const int ms = m_options.at(i).mid(key.size()).trimmed().toInt(&ok);
        return ok && ms >= 0 ? qMin(ms, 60000) : -1;
    }
    return -1;
}

void VlcMedia::setStreamState(Vlc::State state)
{
    updateState(state);
}

// libvlc thread: only queue the state to the object's thread.
void VlcMedia::onEvent(const libvlc_event_t *event, void *data)
{
    auto *self = static_cast<VlcMedia *>(data);
    const auto state = Vlc::State(event->u.media_state_changed.new_state);
    QMetaObject::invokeMethod(
        self, [self, state] { self->updateState(state); }, Qt::QueuedConnection);
}

void VlcMedia::updateState(Vlc::State state)
{
    m_state = state;
    emit stateChanged(state);
}
