#include "VideoParam.h"

#include <QElapsedTimer>
#include <QMutexLocker>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Live queues hold a few seconds; a file's reader holds back on its own.
constexpr size_t kLiveVideoPackets = 240;
constexpr size_t kLiveAudioPackets = 480;

} // namespace

qint64 VideoParam::steadyUs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1000;
}

VideoParam::VideoParam(const QString &url, bool live, bool playAudio)
    : url(url)
    , live(live)
    , playAudio(playAudio)
    , videoPackets(live ? kLiveVideoPackets : 0)
    , audioPackets(live ? kLiveAudioPackets : 0)
{}

VideoParam::~VideoParam()
{
    clearQueues();
    avcodec_free_context(&videoContext);
    avcodec_free_context(&audioContext);
    avformat_close_input(&formatContext);
}

void VideoParam::setCachingMs(int ms)
{
    cachingMs = qBound(0, ms, 60000);
    // Up to 60 pictures a second for as long as they are held.
    videoPackets.setCapacity(kLiveVideoPackets + size_t(cachingMs) * 60 / 1000);
    audioPackets.setCapacity(kLiveAudioPackets + size_t(cachingMs) * 100 / 1000);
}

int VideoParam::interrupted(void *param)
{
    return static_cast<VideoParam *>(param)->stop.load() ? 1 : 0;
}

void VideoParam::wakeAll()
{
    videoPackets.wakeAll();
    audioPackets.wakeAll();
}

bool VideoParam::caughtUp(int *serial, bool *moved) const
{
    const int current = this->serial;
    *moved = current != *serial;
    if (!*moved)
        return true;
    if (demuxSerial != current)
        return false;
    *serial = current;
    return true;
}

void VideoParam::stopAll()
{
    stop = true;
    stopVideo = true;
    wakeAll();
}

void VideoParam::clearQueues()
{
    videoPackets.clear();
    audioPackets.clear();
}

double VideoParam::videoSeconds(qint64 pts) const
{
    return double(pts - videoStartPts) * videoTimeBaseNum / double(videoTimeBaseDen);
}

double VideoParam::audioSeconds(qint64 pts) const
{
    return double(pts - audioStartPts) * audioTimeBaseNum / double(audioTimeBaseDen);
}

void VideoParam::setAudioClock(double seconds, double limit, bool running)
{
    QMutexLocker lock(&m_clockMutex);
    const qint64 now = steadyUs();
    // The output takes its sound in pieces, so each reading is off by up to a piece: a
    // running clock goes on with the wall clock and takes a tenth of each small error.
    double clock = seconds;
    if (m_audioValid && m_audioRunning && running) {
        const double predicted = m_audioClock + double(now - m_audioClockAtUs) / 1e6;
        if (qAbs(seconds - predicted) < kClockSlewRange)
            clock = predicted + (seconds - predicted) * kClockSlew;
    }
    m_audioClock = clock;
    m_audioLimit = qMax(clock, limit);
    m_audioClockAtUs = now;
    m_audioRunning = running;
    m_audioValid = true;
}

void VideoParam::freezeAudioClock()
{
    const double now = audioClockNow();
    QMutexLocker lock(&m_clockMutex);
    m_audioClock = now;
    m_audioRunning = false;
}

void VideoParam::resetClocks()
{
    videoClock = 0;
    QMutexLocker lock(&m_clockMutex);
    m_audioClock = m_audioLimit = 0;
    m_audioRunning = m_audioValid = false;
}

double VideoParam::audioClockNow(bool *valid) const
{
    QMutexLocker lock(&m_clockMutex);
    if (valid)
        *valid = m_audioValid;
    if (!m_audioRunning)
        return m_audioClock;
    return qMin(m_audioLimit, m_audioClock + double(steadyUs() - m_audioClockAtUs) / 1e6);
}

void VideoParam::setErrorDetail(const QString &text)
{
    QMutexLocker lock(&m_errorMutex);
    m_errorDetail = text;
}

QString VideoParam::errorDetail() const
{
    QMutexLocker lock(&m_errorMutex);
    return m_errorDetail;
}
