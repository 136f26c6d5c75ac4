#include "CaptureAudio.h"

#include "Logger.h"
#include "ThreadEndWait.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

namespace {
const int kQueueLimit = 100;
const int kPausedSleepMs = 20;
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
    m_paused = false;
    m_opened = true;
    QMutexLocker locker(&m_lock);
    m_mixFormat = WaveFormat();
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

void CaptureAudio::setPaused(bool paused)
{
    if (m_running)
        m_paused = paused;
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

// Takes every packet the device holds; keep false throws them away (paused sound). The
// last drain, after stop, keeps the sound up to the stop.
CaptureAudio::Pass CaptureAudio::drainDevice(bool keep, bool last)
{
    AudioEndpoint::Status status = AudioEndpoint::Ok;
    int n = m_device->size(&status);
    for (int guard = 0; n > 0 && (last || !m_stopRequested); ++guard) {
        if ((!keep || last) && guard > kDiscardLimit)
            break;
        // A pause in the middle of a drain ends it: what the device holds now belongs to
        // the pause and is thrown away by the paused passes.
        if (keep && !last && m_paused)
            break;
        int frames = 0;
        bool silent = false;
        const char *data = m_device->read(&frames, &silent, &status);
        if (status != AudioEndpoint::Ok)
            break;
        if (keep && frames > 0) {
            const int bytes = frames * m_mixFormat.blockAlign;
            // A device that cannot tell: the packet's last frame was captured just now, or the
            // packets of a burst were captured one after the other.
            qint64 capturedAt = m_device->capturedAt();
            if (capturedAt < 0)
                capturedAt = qMax(nowMs() - qint64(frames) * 1000 / m_mixFormat.samplesPerSec, m_guessedEnd);
            m_guessedEnd = capturedAt + qint64(frames) * 1000 / m_mixFormat.samplesPerSec;
            if (silent || !data)
                queuePacket(QByteArray(bytes, '\0'), capturedAt);
            else
                queuePacket(QByteArray(data, bytes), capturedAt);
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
            if (m_stopRequested) {
                if (!m_paused && !lostSeen)
                    drainDevice(true, true);
                if (!m_paused && (lostSeen || !m_device->deliversSilence()))
                    queueSilence(int(qMin<qint64>(uncoveredFrames(), m_bufferFrames)));
                break;
            }
            if (m_paused) {
                msleep(kPausedSleepMs);
                // The sound of the pause is not recorded.
                if (!lostSeen)
                    drainDevice(false);
                wasPaused = true;
                continue;
            }
            if (wasPaused) {
                if (!lostSeen)
                    drainDevice(false);
                QMutexLocker locker(&m_lock);
                m_coveredFrames = 0;
                m_coverStartMs = nowMs();
                wasPaused = false;
            }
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
                    pass = drainDevice(true);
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
            // plays, a lost device), never time whose sound is merely still on its way.
            if (lostSeen || !m_device->deliversSilence()) {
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
    qDebug() << "CaptureAudio::run"
             << "exit ...";
}
