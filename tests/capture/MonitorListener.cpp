#include "MonitorListener.h"

#include "InstrumentThread.h"

#include <QDateTime>
#include <QMutexLocker>

#include <cmath>
#include <pulse/simple.h>
#include <vector>

namespace {
const int kRate = 48000;
const int kBlock = kRate / 200; // 5 ms
const int kQuietFrames = kRate * 3 / 10;
const float kLoud = 0.2f;
} // namespace

MonitorListener::MonitorListener(const QString &monitor)
{
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kRate;
    spec.channels = 1;
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(pa_usec_to_bytes(5000, &spec));
    const QByteArray device = monitor.toUtf8();
    m_stream = pa_simple_new(nullptr, "Brasko test", PA_STREAM_RECORD, device.constData(), "listener", &spec, nullptr,
                             &attr, nullptr);
    if (m_stream)
        m_thread = std::thread([this] { listen(); });
}

MonitorListener::~MonitorListener()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream)
        pa_simple_free(m_stream);
}

QVector<qint64> MonitorListener::onsets() const
{
    QMutexLocker locker(&m_lock);
    return m_onsets;
}

void MonitorListener::listen()
{
    runAheadOfLoad();
    std::vector<float> block(kBlock);
    int quiet = kQuietFrames;
    // The sound server may hand blocks over late, several at once: a block was played no
    // later than a later block was read, less the blocks in between. The onsets of the last
    // second (kept with their block's number) move back when a later block shows that.
    const qint64 kSettleBlocks = 200;
    QVector<qint64> pendingBlock, pendingOffset;
    qint64 blocks = 0;
    while (!m_stop) {
        if (pa_simple_read(m_stream, block.data(), block.size() * sizeof(float), nullptr) < 0)
            break;
        const qint64 readAt = QDateTime::currentMSecsSinceEpoch();
        QMutexLocker locker(&m_lock);
        for (int p = 0; p < pendingBlock.size(); ++p) {
            qint64 &onset = m_onsets[m_onsets.size() - pendingBlock.size() + p];
            onset = qMin(onset, readAt - (blocks - pendingBlock[p]) * kBlock * 1000 / kRate - pendingOffset[p]);
        }
        while (!pendingBlock.isEmpty() && blocks - pendingBlock.first() >= kSettleBlocks) {
            pendingBlock.removeFirst();
            pendingOffset.removeFirst();
        }
        for (int i = 0; i < kBlock; ++i) {
            if (std::fabs(block[size_t(i)]) < kLoud) {
                ++quiet;
                continue;
            }
            if (quiet >= kQuietFrames) {
                const qint64 offset = qint64(kBlock - i) * 1000 / kRate;
                m_onsets << readAt - offset;
                pendingBlock << blocks;
                pendingOffset << offset;
            }
            quiet = 0;
        }
        ++blocks;
    }
}
