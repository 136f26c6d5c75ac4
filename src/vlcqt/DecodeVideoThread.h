#pragma once

#include "FrameParam.h"
#include "MediaThread.h"

#include <memory>

class VideoParam;
struct AVFrame;
struct SwsContext;

// Video decoder of one stream: decodes the queued packets, scales each picture to BGRA
// at the output size (a buffer sized from the frame itself) and hands it on paced: a
// file or live source with sound against the sound clock, without sound by the frame
// rate (a live source a little faster), a live source with network caching at its
// arrival time plus the caching.
class DecodeVideoThread : public MediaThread
{
    Q_OBJECT
public:
    // Pictures handed on and not yet taken at which the decoder waits (a file) or drops
    // (a live source keeps its picture current).
    static constexpr int kMaxInFlight = 2;
    // The sound clock and a picture's time agree within this.
    static constexpr double kSyncThreshold = 0.010;
    // A live source without sound waits this much less than a picture's duration.
    static constexpr double kCatchUpMs = 10;
    // The longest the pictures wait for the sound to start.
    static constexpr int kSoundStartWaitMs = 1000;

    explicit DecodeVideoThread(std::shared_ptr<VideoParam> param, QObject *parent = nullptr);
    ~DecodeVideoThread() override;

signals:
    void sig_sendFrame(const FrameParam &fp);
    void sig_endFile(int type);

protected:
    void run() override;

private:
    bool restartIfSeeked();
    bool held() const;
    void handleFrame(AVFrame *frame);
    bool waitUntilUs(qint64 dueUs);
    bool waitForSoundClock();
    double pacingDelayMs(double frameTime) const;

    std::shared_ptr<VideoParam> m_param;
    SwsContext *m_scaler = nullptr;
    int m_serial = 0;
    double m_dropBefore = -1; // a seek's target: earlier pictures are decoded, not shown
    double m_lastTime = 0;
    qint64 m_nextDueUs = 0; // steady clock: when the next picture may be shown
    bool m_started = false; // a picture was shown
};
