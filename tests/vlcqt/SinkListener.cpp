#include "SinkListener.h"

#include <QAudioDeviceInfo>

#include <cmath>

bool SinkListener::start(QString *why)
{
    const QString monitor = QAudioDeviceInfo::defaultOutputDevice().deviceName() + QStringLiteral(".monitor");
    QAudioDeviceInfo source;
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(QAudio::AudioInput))
        if (info.deviceName() == monitor)
            source = info;
    if (source.isNull()) {
        *why = QStringLiteral("no monitor source %1 of the default sink").arg(monitor);
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    m_input.reset(new QAudioInput(source, format));
    m_input->setBufferSize(kRate * 2 / 100); // 10 ms pieces
    m_clock.start();
    m_device = m_input->start();
    if (!m_device) {
        *why = QStringLiteral("the monitor %1 did not open (error %2)").arg(monitor).arg(int(m_input->error()));
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, &SinkListener::readAvailable);
    return true;
}

void SinkListener::readAvailable()
{
    const qint64 arrived = m_clock.elapsed();
    const QByteArray piece = m_device->readAll();
    m_samples.append(piece);
    const int keep = kRate * 2 * 10; // the last 10 s
    if (m_samples.size() > keep)
        m_samples.remove(0, m_samples.size() - keep);
    if (m_beepHz <= 0)
        return;
    // 5 ms windows; the piece's last sample was heard as it arrived.
    m_beepWindow.append(piece);
    const int window = kRate / 200 * 2;
    const int windows = m_beepWindow.size() / window;
    for (int w = 0; w < windows; ++w) {
        const auto *s = reinterpret_cast<const qint16 *>(m_beepWindow.constData() + w * window);
        const qint64 at = arrived - qint64(m_beepWindow.size() - w * window) * 1000 / (kRate * 2);
        const bool loud = goertzel(s, window / 2, m_beepHz) > 0.05;
        if (loud && !m_beeping && at - m_quietMs > 300)
            m_beepStarts.append(at);
        if (!loud && m_beeping)
            m_quietMs = at;
        m_beeping = loud;
    }
    m_beepWindow.remove(0, windows * window);
}

void SinkListener::watchBeeps(double frequency)
{
    m_beepHz = frequency;
    m_beepWindow.clear();
    m_beepStarts.clear();
    m_beeping = false;
    m_quietMs = -1000;
}

double SinkListener::level(double frequency, int ms) const
{
    const int n = qMin(m_samples.size() / 2, kRate * ms / 1000);
    if (n < 64)
        return 0;
    return goertzel(reinterpret_cast<const qint16 *>(m_samples.constData()) + m_samples.size() / 2 - n, n, frequency);
}

// Goertzel's filter over the samples, scaled so that a full-scale sine gives 1.
double SinkListener::goertzel(const qint16 *samples, int n, double frequency)
{
    const double w = 2 * M_PI * frequency / kRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double s0 = samples[i] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(qMax(0.0, power)) / n;
}
