#include "BeepPlayer.h"

#include "InstrumentThread.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QtMath>

#include <algorithm>
#include <pulse/simple.h>
#include <vector>

namespace {
const int kRate = 48000;
const int kChunk = kRate / 200; // 5 ms
const int kBeepFrames = kRate / 10;
} // namespace

BeepPlayer::BeepPlayer(const QString &sink, Buffer buffer)
{
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kRate;
    spec.channels = 2;
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = buffer == Short ? uint32_t(pa_usec_to_bytes(20000, &spec)) : uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    const QByteArray device = sink.toUtf8();
    const QByteArray name = streamName(sink).toUtf8();
    m_stream = pa_simple_new(nullptr, "Brasko test", PA_STREAM_PLAYBACK, device.constData(), name.constData(), &spec,
                             nullptr, &attr, nullptr);
    if (m_stream)
        m_thread = std::thread([this] { play(); });
}

QString BeepPlayer::streamName(const QString &sink)
{
    return QStringLiteral("beeps into ") + sink;
}

BeepPlayer::~BeepPlayer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream)
        pa_simple_free(m_stream);
}

void BeepPlayer::beepAt(qint64 msecsSinceEpoch)
{
    QMutexLocker locker(&m_lock);
    m_due.insert(std::upper_bound(m_due.begin(), m_due.end(), msecsSinceEpoch), msecsSinceEpoch);
}

QVector<qint64> BeepPlayer::onsets() const
{
    QMutexLocker locker(&m_lock);
    return m_onsets;
}

void BeepPlayer::play()
{
    // Its beeps sound at their times however busy the machine is.
    runAheadOfLoad();
    std::vector<float> chunk(kChunk * 2);
    int beepLeft = 0;
    qint64 phase = 0;
    while (!m_stop) {
        if (beepLeft == 0) {
            // The latency is how long until the sound written next is heard.
            const qint64 heardAt =
                QDateTime::currentMSecsSinceEpoch() + qint64(pa_simple_get_latency(m_stream, nullptr) / 1000);
            QMutexLocker locker(&m_lock);
            if (!m_due.isEmpty() && heardAt >= m_due.first()) {
                m_due.removeFirst();
                m_onsets << heardAt;
                beepLeft = kBeepFrames;
                phase = 0;
            }
        }
        for (int i = 0; i < kChunk; ++i) {
            float v = 0;
            if (beepLeft > 0) {
                v = float(0.5 * qSin(2 * M_PI * 1000.0 * double(phase++) / kRate));
                --beepLeft;
            }
            chunk[size_t(2 * i)] = v;
            chunk[size_t(2 * i + 1)] = v;
        }
        if (pa_simple_write(m_stream, chunk.data(), chunk.size() * sizeof(float), nullptr) < 0)
            break;
    }
}
