#pragma once

#include "Vlc.h"
#include "VlcFrameSlot.h"
#include "VlcMedia.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <vector>

struct libvlc_media_player_t;
struct libvlc_event_t;
class VlcAudio;
class VlcInstance;
class VlcVideoDelegate;
class FfmpegStream;

// A media player: rtsp:// media play through the FFmpeg back end, every other media
// through libvlc. Pictures arrive through video callbacks, as RV32 in memory, and go to the
// video delegate; libvlc's events are queued to the player's thread (libvlc is never called
// from inside its own callbacks), so every signal comes on the GUI thread. A media that ends
// without a picture and without a length could not be played: error(), not end(). One that
// stops well before its length, or fails after its first picture, is damaged: error() too,
// with isDamaged().
class VlcMediaPlayer : public QObject
{
    Q_OBJECT
public:
    explicit VlcMediaPlayer(VlcInstance *instance);
    ~VlcMediaPlayer() override;

    libvlc_media_player_t *core() const { return m_core; }
    VlcAudio *audio() const { return m_audio; }
    VlcMedia *currentMedia() const { return m_media; }

    void setVideoWidget(VlcVideoDelegate *widget);
    VlcVideoDelegate *videoWidget() const { return m_video; }
    // The delegate's display size changed (a back end may scale to it).
    void videoSizeChanged();

    // Plays media from its start (the player does not own it).
    void open(VlcMedia *media);
    void openOnly(VlcMedia *media);
    void play();
    void pause();
    void resume();
    void togglePause();
    void stop();
    void setTime(int time);
    int time() const { return m_time; }
    int length() const;
    Vlc::State state() const { return m_state; }
    // The last picture shown (empty after stop()).
    QImage lastFrame() const { return m_lastFrame; }
    // Why the last Error came, when the back end knows.
    QString errorText() const { return m_errorText; }
    // The last Error came after the media had played a while: it is cut short or damaged.
    bool isDamaged() const { return m_damaged; }
    // Live streams: source wall-clock time (us since the epoch) of the last picture shown,
    // when the sender reports it; else 0.
    qint64 frameSourceTimeUs() const;
    // A picture format of libVLC's (four characters) whose pictures stay in the graphics card.
    static bool isHardwareChroma(const char *chroma);

signals:
    void opening();
    void buffering(float buffer);
    void playing();
    void paused();
    void stopped();
    void end();
    void error();
    void stateChanged();
    void timeChanged(int time);
    void lengthChanged(int length);
    void frameShown();

private:
    static void onEvent(const libvlc_event_t *event, void *data);
    static unsigned formatCallback(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                                   unsigned *lines);
    static void cleanupCallback(void *opaque);
    static void *lockCallback(void *opaque, void **planes);
    static void displayCallback(void *opaque, void *picture);

    void handleEvent(int type, qint64 value, float fvalue);
    void setState(Vlc::State state);
    void onStreamState(Vlc::State state);
    void showFrame(const QImage &frame);
    void takeLibvlcFrame();
    void readVisibleSize();
    bool streaming() const;

    VlcInstance *m_instance = nullptr;
    libvlc_media_player_t *m_core = nullptr;
    VlcAudio *m_audio = nullptr;
    FfmpegStream *m_stream = nullptr;
    QPointer<VlcMedia> m_media;
    VlcVideoDelegate *m_video = nullptr;
    Vlc::State m_state = Vlc::Idle;
    int m_time = 0;
    int m_length = 0;
    QImage m_lastFrame;
    QString m_errorText;
    bool m_damaged = false;
    std::atomic<int> m_generation{0};
    bool m_stopAsked = false;
    // A picture of the media opened last was shown.
    bool m_pictureShown = false;

    // The picture's visible size (read on the GUI thread once the video output exists):
    // libvlc stretches it over the decoder's whole, aligned buffer, so the display
    // callback brings the picture back to it.
    std::atomic<int> m_visibleWidth{0};
    std::atomic<int> m_visibleHeight{0};

    // libvlc's video thread only (format, lock and display callbacks).
    std::vector<uchar> m_buffer;
    unsigned m_width = 0;
    unsigned m_height = 0;
    VlcFrameSlot m_frames;
};
