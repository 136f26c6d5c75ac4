#include "AudioDevice.h"

#include "VideoParam.h"

#include <QAudioOutput>
#include <QMutexLocker>

#include <cstring>

namespace {
constexpr int kFrameBytes = VideoParam::kChannels * VideoParam::kBytesPerSample;
}

AudioDevice::AudioDevice(std::shared_ptr<VideoParam> param, QObject *parent)
    : QIODevice(parent)
    , m_param(std::move(param))
    , m_bytesPerSecond(qMax(1, m_param ? m_param->sampleRate : 0) * kFrameBytes)
{}

void AudioDevice::setOutput(QAudioOutput *output)
{
    m_output = output;
}

void AudioDevice::append(const QByteArray &pcm, double pts, int serial)
{
    QMutexLocker lock(&m_mutex);
    if (serial != m_serial || pcm.isEmpty())
        return;
    if (m_marks.empty() || qAbs(timeAtLocked(m_appended) - pts) > 0.002)
        m_marks.push_back(Mark{m_appended, pts});
    m_pcm.append(pcm);
    m_appended += pcm.size();
}

void AudioDevice::append(const QByteArray &pcm)
{
    QMutexLocker lock(&m_mutex);
    m_pcm.append(pcm);
    m_appended += pcm.size();
}

void AudioDevice::markEnd(int serial)
{
    QMutexLocker lock(&m_mutex);
    if (serial == m_serial)
        m_end = true;
}

void AudioDevice::reset(int serial)
{
    QMutexLocker lock(&m_mutex);
    m_serial = serial;
    m_pcm.clear();
    m_marks.clear();
    m_appended = m_read = 0;
    m_end = m_endSent = false;
}

qint64 AudioDevice::bufferedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_pcm.size();
}

qint64 AudioDevice::bytesAvailable() const
{
    return bufferedBytes() + QIODevice::bytesAvailable();
}

qint64 AudioDevice::readData(char *data, qint64 maxlen)
{
    qint64 readBefore = 0;
    qint64 n = 0;
    bool ended = false;
    {
        QMutexLocker lock(&m_mutex);
        n = qMin<qint64>(maxlen, m_pcm.size()) / kFrameBytes * kFrameBytes;
        if (n > 0) {
            std::memcpy(data, m_pcm.constData(), size_t(n));
            m_pcm.remove(0, int(n));
        }
        readBefore = m_read;
        m_read += n;
        if (m_end && m_pcm.isEmpty() && !m_endSent)
            ended = m_endSent = true;
    }
    updateClock(readBefore, readBefore + n);
    if (ended)
        emit sig_endFile(1);
    return n;
}

qint64 AudioDevice::writeData(const char *data, qint64 len)
{
    append(QByteArray(data, int(len)));
    return len;
}

double AudioDevice::timeAtLocked(qint64 byte) const
{
    if (m_marks.empty())
        return 0;
    auto it = m_marks.begin();
    for (auto next = it + 1; next != m_marks.end() && next->byte <= byte; ++next)
        it = next;
    return it->pts + double(byte - it->byte) / m_bytesPerSecond;
}

// The output's thread: it reads while it has room, so what it holds is its buffer
// minus the free part of it; the sample heard now lies that far behind what was read.
void AudioDevice::updateClock(qint64 readBefore, qint64 readNow)
{
    if (!m_param || !m_output)
        return;
    const qint64 held = qMax(0, m_output->bufferSize() - m_output->bytesFree());
    const qint64 heard = readBefore - held;
    if (heard <= 0)
        return; // nothing heard yet: the output fills its buffer before it starts
    double clock = 0;
    double limit = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_marks.empty())
            return;
        clock = timeAtLocked(heard);
        limit = timeAtLocked(readNow);
        while (m_marks.size() > 1 && m_marks[1].byte <= heard)
            m_marks.pop_front();
    }
    m_param->setAudioClock(clock, limit, m_output->state() == QAudio::ActiveState);
}
