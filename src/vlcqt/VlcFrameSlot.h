#pragma once

#include <QImage>
#include <QMutex>

#include <atomic>

// The latest decoded picture, handed from a decoding thread to the GUI thread: a newer
// picture replaces one not yet taken, so nothing queues up behind a slow painter.
class VlcFrameSlot
{
public:
    // Any thread. True when the taker must be told (no notice is pending yet).
    bool put(const QImage &frame, qint64 sourceTimeUs = 0);
    // GUI thread: the latest picture, when the decoder put it and its source time.
    QImage take(qint64 *putTimeUs = nullptr, qint64 *sourceTimeUs = nullptr);
    quint64 framesPut() const { return m_count.load(); }

private:
    QMutex m_mutex;
    QImage m_frame;
    qint64 m_putTimeUs = 0;
    qint64 m_sourceTimeUs = 0;
    std::atomic<bool> m_pending{false};
    std::atomic<quint64> m_count{0};
};
