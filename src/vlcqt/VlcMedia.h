#pragma once

#include "Vlc.h"

#include <QObject>
#include <QString>
#include <QStringList>

struct libvlc_media_t;
struct libvlc_event_t;
class VlcInstance;

// One media location. rtsp:// locations play through the FFmpeg back end and have no
// libvlc media; every other location is a libvlc media. stateChanged() is emitted on
// the thread that owns the object.
class VlcMedia : public QObject
{
    Q_OBJECT
public:
    VlcMedia(const QString &location, VlcInstance *instance);
    ~VlcMedia() override;

    QString currentLocation() const { return m_location; }
    // ":name=value" options; also kept for the FFmpeg back end.
    void setOption(const QString &option);
    QStringList options() const { return m_options; }
    // Milliseconds of the last ":network-caching=" option (0 to 60000); -1 without a
    // valid one.
    int networkCachingMs() const;

    bool isStream() const { return m_stream; }
    libvlc_media_t *core() const { return m_core; }
    // Why the location was not opened (empty when it was, or libvlc is missing).
    QString notOpened() const { return m_notOpened; }
    Vlc::State state() const { return m_state; }

    // Called by the player that runs a back-end stream (GUI thread).
    void setStreamState(Vlc::State state);

signals:
    void stateChanged(Vlc::State state);

private:
    static void onEvent(const libvlc_event_t *event, void *data);
    void updateState(Vlc::State state);

    QString m_location;
    QStringList m_options;
    bool m_stream = false;
    QString m_notOpened;
    libvlc_media_t *m_core = nullptr;
    Vlc::State m_state = Vlc::Idle;
};
