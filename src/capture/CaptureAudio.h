#pragma once

#include "AudioEndpoint.h"
#include "AudioSourceType.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <limits>
#include <memory>

// One captured piece of sound: whole device frames in the device's format, stamped with
// the wall-clock time at which its first frame was captured. The empty packet has no bytes
// and the time -1.
struct AudioPacket
{
    QByteArray bytes;
    qint64 msecsSinceEpoch = -1;
    bool isEmpty() const { return bytes.isEmpty(); }
};

// Captures one audio endpoint (the microphone or what the speakers play) on a thread of its
// own into a queue of packets.
class CaptureAudio : public QThread
{
    Q_OBJECT
public:
    explicit CaptureAudio(QObject *parent = nullptr);
    ~CaptureAudio() override;

    void setType(AudioSourceType type) { m_deviceType = type; }
    AudioSourceType deviceType() const { return m_deviceType; }

    bool open();
    bool start();
    bool stop();
    // A pause from a wall-clock time on: the sound captured from then on is left out, until
    // the pause ends at another (each packet is cut at those times).
    void beginPause(qint64 fromMs);
    void endPause(qint64 toMs);
    // While holding, the queue keeps only the newest sound (before a take's clock starts).
    void setHolding(bool holding) { m_holding = holding; }
    bool isRunning() const { return m_running; }

    // The device's format while the capture runs; an invalid format otherwise.
    WaveFormat getWaveFormat() const;

    AudioPacket takePacket();
    int packetCount() const;
    void clearPackets();

signals:
    void sig_deviceInvalidated();
    void sig_error(QString error);

protected:
    void run() override;

private:
    enum Pass { PassOk, PassLost };
    // Queues what of a packet lies outside the pause.
    void queueOutsidePause(const QByteArray &bytes, qint64 capturedAt);
    void queuePacket(const QByteArray &bytes, qint64 capturedAt);
    void queueSilence(int frames);
    Pass drainDevice(bool last = false);
    bool isPaused() const;
    void fail(const QString &step);
    qint64 uncoveredFrames() const;

    std::atomic<bool> m_stopRequested{false};
    bool m_opened = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_holding{false};
    AudioSourceType m_deviceType = AudioSourceType::None;
    QList<AudioPacket> m_packets;
    mutable QMutex m_lock;
    std::unique_ptr<AudioEndpoint> m_device;
    WaveFormat m_mixFormat; // guarded by m_lock
    int m_bufferFrames = 0;
    qint64 m_coveredFrames = 0; // frames queued since m_coverStartMs
    qint64 m_coverStartMs = 0;
    qint64 m_guessedEnd = 0; // where the last packet of a device without capture times ended
    // The last pause (guarded by m_lock): from, to (max while it lasts; both max: none).
    qint64 m_pauseFrom = std::numeric_limits<qint64>::max();
    qint64 m_pauseTo = std::numeric_limits<qint64>::max();
};
