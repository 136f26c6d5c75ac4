#pragma once

#include "PacketQueue.h"

#include <QMutex>
#include <QString>

#include <atomic>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;

// State of one connection to a stream, shared by its demultiplexer, its decoders, the
// sound device and the player that started them. Owned through shared pointers:
// whichever ends last frees it. Flags are atomics written by one side and polled by the
// other; each packet queue has its own mutex.
class VideoParam
{
public:
    // live: every source but a file (no position, no end; a lost source reconnects).
    // playAudio: decode the sound track when there is one.
    VideoParam(const QString &url, bool live, bool playAudio = true);
    ~VideoParam();
    VideoParam(const VideoParam &) = delete;
    VideoParam &operator=(const VideoParam &) = delete;

    // FFmpeg's interrupt callback: blocking network calls give up once stop is set.
    static int interrupted(void *param);
    // Wakes every thread waiting on a queue.
    void wakeAll();
    // Sets both stop flags and wakes the threads: everything of the stream ends.
    void stopAll();
    // Empties both packet queues.
    void clearQueues();
    // For a decoder last at generation *serial: false while a seek or replay is on its
    // way (the demultiplexer has not moved yet); else true, with *serial brought to the
    // current generation and moved telling whether it changed (the codec is emptied then).
    bool caughtUp(int *serial, bool *moved) const;

    // Microseconds of a steady clock shared by the threads of every stream.
    static qint64 steadyUs();
    // Seconds of a time stamp of the video or sound stream, counted from the source's start.
    double videoSeconds(qint64 pts) const;
    double audioSeconds(qint64 pts) const;

    // The sound clock: the time of the sample being heard. The sound device sets it with
    // the time it was taken; between two settings it runs on with the wall clock while
    // running, never beyond limit (the end of what was handed to the output).
    void setAudioClock(double seconds, double limit, bool running);
    // Stops it where it is (the output was suspended).
    void freezeAudioClock();
    void resetClocks();
    // valid: false until a sound was played since the last reset.
    double audioClockNow(bool *valid = nullptr) const;

    // The error of the last failure in words (FFmpeg's text), for diagnostics.
    void setErrorDetail(const QString &text);
    QString errorDetail() const;

    const QString url;
    const bool live;
    const bool playAudio;

    // Written by the demultiplexer before it emits sig_ready, read-only afterwards. The
    // input and its streams live until the demultiplexer ends; the decoders use only
    // their codec contexts and the copies below.
    AVFormatContext *formatContext = nullptr;
    AVCodecContext *videoContext = nullptr;
    AVCodecContext *audioContext = nullptr;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    int videoTimeBaseNum = 0;
    int videoTimeBaseDen = 1;
    int audioTimeBaseNum = 0;
    int audioTimeBaseDen = 1;
    qint64 videoStartPts = 0; // the source's start in each stream's time base
    qint64 audioStartPts = 0;
    int frameRate = 25;  // frames per second
    double duration = 0; // seconds; 0 when unknown (live)
    int sampleRate = 0;  // the sound output: the source's rate, 2 channels, signed 16-bit
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerSample = 2;
    // Milliseconds a live picture is held after its arrival to smooth the network
    // (":network-caching", 0 to 60000); the live queues grow to hold that much. Before
    // the threads start only.
    void setCachingMs(int ms);
    // Below 0 the pictures are paced by the base delay and the sound clock instead.
    int cachingMs = -1;

    std::atomic<double> videoClock{0};

    std::atomic<bool> paused{false};
    std::atomic<bool> stop{false};      // everything ends
    std::atomic<bool> stopVideo{false}; // the video decoder ends
    std::atomic<bool> endOfFile{false};
    std::atomic<bool> videoDrained{false};
    std::atomic<bool> audioDrained{false};
    std::atomic<bool> opened{false};
    std::atomic<bool> seekRequest{false};      // for the demultiplexer
    std::atomic<bool> seekVideoRequest{false}; // the video decoder has not shown the target yet
    std::atomic<bool> audioEnabled{false};
    std::atomic<double> seekTarget{0};
    // Generation of the stream position: the player raises serial for each seek and
    // replay; the demultiplexer sets demuxSerial to it once the queues hold packets of
    // the new position only, and each decoder then empties its codec.
    std::atomic<int> serial{0};
    std::atomic<int> demuxSerial{0};
    std::atomic<int> outputWidth{0}; // 0: the source size
    std::atomic<int> outputHeight{0};
    // The video decoder has its first picture: the player starts the sound for it.
    std::atomic<bool> pictureReady{false};
    // Pictures emitted and not yet taken by the player (the decoder holds at two).
    std::atomic<int> framesInFlight{0};

    // Wall-clock time (us since the epoch) of time stamp 0, from the sender's RTCP
    // reports; 0 until one arrived.
    std::atomic<qint64> sourceEpochUs{0};
    // Live pacing: the least (arrival - time stamp) of the video packets seen lately, in
    // us of the steady clock; the demultiplexer keeps it, the video decoder shows each
    // picture at its time stamp + this + cachingMs.
    std::atomic<qint64> arrivalOffsetUs{0};
    std::atomic<bool> arrivalOffsetSet{false};
    // Whether the demultiplexer writes its failures to the day log (a reconnection that
    // fails as the attempt before did stays out of it).
    bool logFailures = true;

    PacketQueue videoPackets;
    PacketQueue audioPackets;

private:
    static constexpr double kClockSlew = 0.1;
    static constexpr double kClockSlewRange = 0.1;
    mutable QMutex m_clockMutex;
    double m_audioClock = 0;
    double m_audioLimit = 0;
    qint64 m_audioClockAtUs = 0;
    bool m_audioRunning = false;
    bool m_audioValid = false;
    mutable QMutex m_errorMutex;
    QString m_errorDetail;
};
