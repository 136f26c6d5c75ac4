#include "CaptureAudio.h"

#include "Logger.h"
#include "ThreadEndWait.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <cmath>

namespace {
const int kQueueLimit = 100;
const int kSleepSliceMs = 10;
const int kDiscardLimit = 10000;
// The sound kept while holding.
const int kHoldMs = 300;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

CaptureAudio::CaptureAudio(QObject *parent)
    : QThread(parent)
{}

CaptureAudio::~CaptureAudio()
{
    m_stopRequested = true;
    wait();
}

bool CaptureAudio::open()
{
    if (m_opened)
        return true;
    clearPackets();
    m_device = AudioEndpoint::create(int(m_deviceType));
    if (!m_device || !m_device->open()) {
        m_device.reset();
        return false;
    }
    m_stopRequested = false;
    m_running = false;
    m_opened = true;
    QMutexLocker locker(&m_lock);
    m_mixFormat = WaveFormat();
    m_pauseFrom = m_pauseTo = std::numeric_limits<qint64>::max();
    return true;
}

bool CaptureAudio::start()
{
    if (m_running)
        return true;
    if (!m_opened)
        open();
    QThread::start(QThread::HighestPriority);
    return true;
}

bool CaptureAudio::stop()
{
    if (!m_opened)
        return false;
    m_stopRequested = true;
    ThreadEndWait::wait(this);
    m_opened = false;
    m_deviceType = AudioSourceType::None;
    return true;
}

void CaptureAudio::beginPause(qint64 fromMs)
{
    QMutexLocker locker(&m_lock);
    m_pauseFrom = fromMs;
    m_pauseTo = std::numeric_limits<qint64>::max();
}

void CaptureAudio::endPause(qint64 toMs)
{
    QMutexLocker locker(&m_lock);
    if (m_pauseFrom != std::numeric_limits<qint64>::max())
        m_pauseTo = toMs;
}

bool CaptureAudio::isPaused() const
{
    QMutexLocker locker(&m_lock);
    return m_pauseFrom != std::numeric_limits<qint64>::max() && m_pauseTo == std::numeric_limits<qint64>::max();
}

WaveFormat CaptureAudio::getWaveFormat() const
{
    QMutexLocker locker(&m_lock);
    return m_mixFormat;
}

AudioPacket CaptureAudio::takePacket()
{
    QMutexLocker locker(&m_lock);
    if (m_packets.isEmpty())
        return AudioPacket();
    return m_packets.takeFirst();
}

int CaptureAudio::packetCount() const
{
    QMutexLocker locker(&m_lock);
    return m_packets.size();
}

void CaptureAudio::clearPackets()
{
    QMutexLocker locker(&m_lock);
    m_packets.clear();
}

void CaptureAudio::queuePacket(const QByteArray &bytes, qint64 capturedAt)
{
    QMutexLocker locker(&m_lock);
    m_packets.append(AudioPacket{bytes, capturedAt});
    while (m_holding && m_packets.size() > 1 && m_packets.first().msecsSinceEpoch < capturedAt - kHoldMs)
        m_packets.removeFirst();
    if (m_mixFormat.blockAlign > 0)
        m_coveredFrames += bytes.size() / m_mixFormat.blockAlign;
}

void CaptureAudio::queueOutsidePause(const QByteArray &bytes, qint64 capturedAt)
{
    qint64 from = 0, to = 0;
    int blockAlign = 0, rate = 0;
    {
        QMutexLocker locker(&m_lock);
        from = m_pauseFrom;
        to = m_pauseTo;
        blockAlign = m_mixFormat.blockAlign;
        rate = m_mixFormat.samplesPerSec;
    }
    const qint64 none = std::numeric_limits<qint64>::max();
    const qint64 frames = blockAlign > 0 ? bytes.size() / blockAlign : 0;
    // The first frame captured at or after a time.
    auto frameAt = [&](qint64 ms) {
        if (ms == none)
            return frames;
        return qBound<qint64>(0, qint64(std::ceil(double(ms - capturedAt) * rate / 1000)), frames);
    };
    const qint64 head = frameAt(from), tail = frameAt(to);
    if (from == none || head == frames || frames == 0) {
        queuePacket(bytes, capturedAt);
        return;
    }
    if (head > 0)
        queuePacket(bytes.left(int(head * blockAlign)), capturedAt);
    if (tail < frames)
        queuePacket(bytes.mid(int(tail * blockAlign)), capturedAt + std::llround(double(tail) * 1000 / rate));
}

// Silence for time no packet covered: it starts where the covered time ends.
void CaptureAudio::queueSilence(int frames)
{
    WaveFormat format;
    qint64 from = 0;
    {
        QMutexLocker locker(&m_lock);
        format = m_mixFormat;
        if (format.samplesPerSec > 0)
            from = m_coverStartMs + m_coveredFrames * 1000 / format.samplesPerSec;
    }
    if (frames > 0 && format.blockAlign > 0)
        queuePacket(QByteArray(frames * format.blockAlign, '\0'), from);
}

// Takes every packet the device holds, and queues what lies outside a pause. The last
// drain, after stop, keeps the sound up to the stop.
CaptureAudio::Pass CaptureAudio::drainDevice(bool last)
{
    AudioEndpoint::Status status = AudioEndpoint::Ok;
    int n = m_device->size(&status);
    for (int guard = 0; n > 0 && (last || !m_stopRequested); ++guard) {
        if (last && guard > kDiscardLimit)
            break;
        int frames = 0;
        bool silent = false;
        const char *data = m_device->read(&frames, &silent, &status);
        if (status != AudioEndpoint::Ok)
            break;
        if (frames > 0) {
            const int bytes = frames * m_mixFormat.blockAlign;
            // A device that cannot tell: the packet's last frame was captured just now, or the
            // packets of a burst were captured one after the other.
            qint64 capturedAt = m_device->capturedAt();
            if (capturedAt < 0)
                capturedAt = qMax(nowMs() - qint64(frames) * 1000 / m_mixFormat.samplesPerSec, m_guessedEnd);
            m_guessedEnd = capturedAt + qint64(frames) * 1000 / m_mixFormat.samplesPerSec;
            if (silent || !data)
                queueOutsidePause(QByteArray(bytes, '\0'), capturedAt);
            else
                queueOutsidePause(QByteArray(data, bytes), capturedAt);
        }
        m_device->release(frames);
        n = m_device->size(&status);
    }
    return status == AudioEndpoint::Lost ? PassLost : PassOk;
}

// Frames of time since the last reference that no queued packet covers.
qint64 CaptureAudio::uncoveredFrames() const
{
    QMutexLocker locker(&m_lock);
    if (m_mixFormat.samplesPerSec <= 0)
        return 0;
    return (nowMs() - m_coverStartMs) * m_mixFormat.samplesPerSec / 1000 - m_coveredFrames;
}

void CaptureAudio::fail(const QString &step)
{
    Logger::s_add(step);
    emit sig_error(tr("Error starting recording"));
}

void CaptureAudio::run()
{
    QString step;
    if (!m_device) {
        fail(QStringLiteral("CaptureAudio::run : m_pDevice nullptr."));
    } else if (m_deviceType != AudioSourceType::Microphone && m_deviceType != AudioSourceType::Speaker) {
        fail(QStringLiteral("CaptureAudio::run : m_deviceType"));
    } else if (!m_device->start(m_deviceType == AudioSourceType::Speaker, &step)) {
        fail(QStringLiteral("CaptureAudio::run : ") + step);
    } else if (!m_device->format().isValid()) {
        fail(QStringLiteral("CaptureAudio::run : pAudioClient GetMixFormat"));
    } else if (m_device->bufferFrames() <= 0) {
        fail(QStringLiteral("CaptureAudio::run : pAudioClient GetBufferSize"));
    } else {
        const WaveFormat format = m_device->format();
        m_bufferFrames = m_device->bufferFrames();
        {
            QMutexLocker locker(&m_lock);
            m_mixFormat = format;
            m_coveredFrames = 0;
            m_coverStartMs = nowMs();
        }
        m_guessedEnd = 0;
        // Half the device buffer between passes.
        const int pollMs = qMax(1, int(qint64(m_bufferFrames) * 500 / format.samplesPerSec));
        bool wasPaused = false;
        bool lostSeen = false;
        m_running = true;
        for (;;) {
            for (int slept = 0; slept < pollMs && !m_stopRequested; slept += kSleepSliceMs)
                msleep(qMin(kSleepSliceMs, pollMs - slept));
            const bool paused = isPaused();
            if (m_stopRequested) {
                if (!lostSeen)
                    drainDevice(true);
                if (!paused && (lostSeen || !m_device->deliversSilence()))
                    queueSilence(int(qMin<qint64>(uncoveredFrames(), m_bufferFrames)));
                break;
            }
            if (wasPaused && !paused) {
                // The time covered starts again where the pause ends.
                QMutexLocker locker(&m_lock);
                m_coveredFrames = 0;
                m_coverStartMs = m_pauseTo;
            }
            wasPaused = paused;
            if (packetCount() > kQueueLimit)
                continue;
            Pass pass = PassOk;
            if (!lostSeen) {
                AudioEndpoint::Status status = AudioEndpoint::Ok;
                const int n = m_device->size(&status);
                if (status == AudioEndpoint::Lost)
                    pass = PassLost;
                else if (status != AudioEndpoint::Ok)
                    continue;
                else if (n > 0)
                    pass = drainDevice();
            }
            if (pass == PassLost) {
                Logger::s_add(QStringLiteral("CaptureAudio GetNextPacketSize error: AUDCLNT_E_DEVICE_INVALIDATED"));
                emit sig_deviceInvalidated();
                // Without a microphone the recording ends; without the speakers it goes on
                // with silence in their place.
                if (m_deviceType == AudioSourceType::Microphone)
                    break;
                lostSeen = true;
                QMutexLocker locker(&m_lock);
                m_coveredFrames = 0;
                m_coverStartMs = nowMs();
            }
            // Silence fills only time the device left uncovered (a loopback while nothing
            // plays, a lost device), never time whose sound is merely still on its way, nor
            // a pause.
            if (!paused && (lostSeen || !m_device->deliversSilence())) {
                // A late pass makes up all the time it missed, so the silence keeps pace.
                for (qint64 left = uncoveredFrames(); left >= m_bufferFrames / 2 && packetCount() <= kQueueLimit;
                     left -= m_bufferFrames / 2)
                    queueSilence(m_bufferFrames / 2);
            }
        }
    }
    if (m_device)
        m_device->close();
    {
        QMutexLocker locker(&m_lock);
        m_mixFormat = WaveFormat();
    }
    m_running = false;
}
