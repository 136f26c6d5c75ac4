#include "VlcFrameSlot.h"

#include <QDateTime>

bool VlcFrameSlot::put(const QImage &frame, qint64 sourceTimeUs)
{
    {
        QMutexLocker lock(&m_mutex);
        m_frame = frame;
        m_putTimeUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        m_sourceTimeUs = sourceTimeUs;
    }
    ++m_count;
    return !m_pending.exchange(true);
}

QImage VlcFrameSlot::take(qint64 *putTimeUs, qint64 *sourceTimeUs)
{
    m_pending = false;
    QMutexLocker lock(&m_mutex);
    if (putTimeUs)
        *putTimeUs = m_putTimeUs;
    if (sourceTimeUs)
        *sourceTimeUs = m_sourceTimeUs;
    return m_frame;
}
