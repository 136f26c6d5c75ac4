#pragma once

#include "AudioEndpoint.h"

#include <QByteArray>
#include <QDateTime>
#include <QtMath>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// A scripted audio endpoint: float stereo at 48 kHz, a sine of the given frequency, as
// fast as it is polled, up to a total number of frames; then nothing. It can be made to
// deliver nothing at all, or to be lost, held back until told to go, and slow to start. Each packet is
// stamped with the time it was read; or, once capturedFrom is set, the device captures in
// real time from then on and hands each packet over latencyMs after its capture, stamped
// with its capture time (a sound server that starts slowly and runs late).
class FakeAudioEndpoint : public AudioEndpoint
{
public:
    struct Shared
    {
        std::atomic<qint64> delivered{0};
        std::atomic<bool> lose{false};
        std::atomic<bool> exhausted{false};
        std::atomic<bool> go{true};
        std::atomic<qint64> firstReadAt{-1}; // wall-clock ms of the first packet read
        std::atomic<qint64> capturedFrom{-1};
        std::atomic<int> latencyMs{0};
        std::atomic<int> startMs{0}; // how long the device takes to start
    };

    FakeAudioEndpoint(Shared *shared, qint64 totalFrames, double frequency, int bufferFrames = 480,
                      int packetFrames = 4800)
        : m_shared(shared)
        , m_total(totalFrames)
        , m_frequency(frequency)
        , m_bufferFrames(bufferFrames)
        , m_packetFrames(packetFrames)
    {
        m_format.formatTag = WaveFormat::IeeeFloat;
        m_format.channels = 2;
        m_format.samplesPerSec = 48000;
        m_format.bitsPerSample = 32;
        m_format.blockAlign = 8;
        m_packet.resize(m_packetFrames * m_format.blockAlign);
    }

    bool open() override { return true; }
    bool start(bool, QString *) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_shared->startMs.load()));
        return true;
    }
    WaveFormat format() const override { return m_format; }
    int bufferFrames() const override { return m_bufferFrames; }

    int size(Status *status) override
    {
        if (m_shared->lose) {
            *status = Lost;
            return 0;
        }
        *status = Ok;
        const qint64 left = m_total - m_position;
        if (!m_shared->go)
            return 0;
        if (left <= 0) {
            m_shared->exhausted = true;
            return 0;
        }
        // A few packets per pass, then an empty answer that ends the drain.
        if (m_inPass >= 10) {
            m_inPass = 0;
            return 0;
        }
        qint64 ready = left;
        if (m_shared->capturedFrom >= 0) {
            const qint64 handedOver =
                QDateTime::currentMSecsSinceEpoch() - m_shared->latencyMs - m_shared->capturedFrom;
            ready = qMin(left, handedOver * 48 - m_position);
            if (ready < m_packetFrames)
                return 0;
        }
        return int(qMin<qint64>(ready, m_packetFrames));
    }

    const char *read(int *frames, bool *silent, Status *status) override
    {
        *silent = false;
        *frames = size(status);
        m_readAt = m_shared->capturedFrom >= 0 ? m_shared->capturedFrom + m_position / 48
                                               : QDateTime::currentMSecsSinceEpoch();
        qint64 none = -1;
        m_shared->firstReadAt.compare_exchange_strong(none, m_readAt);
        float *out = reinterpret_cast<float *>(m_packet.data());
        for (int i = 0; i < *frames; ++i) {
            const float v = float(0.3 * qSin(2 * M_PI * m_frequency * double(m_position + i) / 48000.0));
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
        return m_packet.constData();
    }

    void release(int frames) override
    {
        m_position += frames;
        m_shared->delivered += frames;
        ++m_inPass;
    }

    qint64 capturedAt() const override { return m_readAt; }
    bool lost() const override { return m_shared->lose; }
    bool deliversSilence() const override { return m_deliversSilence; }
    void setDeliversSilence(bool on) { m_deliversSilence = on; }
    void close() override {}

private:
    Shared *m_shared;
    qint64 m_total;
    double m_frequency;
    int m_bufferFrames;
    int m_packetFrames;
    WaveFormat m_format;
    QByteArray m_packet;
    qint64 m_position = 0;
    qint64 m_readAt = -1;
    int m_inPass = 0;
    bool m_deliversSilence = true;
};
