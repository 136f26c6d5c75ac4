#include "AudioPlayback.h"

#include "AudioDevice.h"
#include "DecodeAudioThread.h"
#include "Logger.h"
#include "VideoParam.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>

AudioPlayback::AudioPlayback(QObject *parent)
    : QObject(parent)
{}

AudioPlayback::~AudioPlayback()
{
    stop();
}

bool AudioPlayback::start(const std::shared_ptr<VideoParam> &param, qreal volume, bool held)
{
    stop();
    m_param = param;
    m_volume = volume;
    QAudioFormat format;
    format.setSampleRate(param->sampleRate);
    format.setChannelCount(VideoParam::kChannels);
    format.setSampleSize(VideoParam::kBytesPerSample * 8);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    const QAudioDeviceInfo info = QAudioDeviceInfo::defaultOutputDevice();
    if (info.isNull() || !info.isFormatSupported(format)) {
        param->audioEnabled = false;
        param->audioPackets.clear();
        m_param.reset();
        Logger::s_add(QStringLiteral("Raw audio format not supported by backend, cannot play audio."));
        return false;
    }
    // The decoder may outlive this object for a moment: the device goes when both let go.
    m_device = std::shared_ptr<AudioDevice>(new AudioDevice(param), [](AudioDevice *d) { d->deleteLater(); });
    m_device->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    connect(m_device.get(), &AudioDevice::sig_endFile, this, [this] {
        if (m_param)
            m_param->audioDrained = true;
        emit ended();
    });
    m_output = new QAudioOutput(info, format, this);
    m_output->setBufferSize(m_device->bytesPerSecond() * kBufferMs / 1000);
    connect(m_output, &QAudioOutput::stateChanged, this, &AudioPlayback::onState);
    m_device->setOutput(m_output);
    param->audioEnabled = true;
    m_held = held;
    if (!held)
        restart();
    else
        m_device->reset(param->serial);
    auto *thread = new DecodeAudioThread(param, m_device);
    m_thread = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::HighestPriority);
    return true;
}

void AudioPlayback::restart()
{
    if (!m_output || !m_param)
        return;
    m_output->stop();
    m_device->reset(m_param->serial);
    startOutput();
}

void AudioPlayback::startOutput()
{
    m_held = false;
    m_output->setVolume(m_volume);
    m_output->start(m_device.get());
    if (m_param->paused)
        suspend();
}

void AudioPlayback::suspend()
{
    if (!m_output || !m_param || m_held)
        return;
    m_output->suspend();
    m_param->freezeAudioClock();
}

void AudioPlayback::resume()
{
    if (m_held && m_output)
        startOutput(); // with what the decoder has brought meanwhile
    else if (m_output && m_output->state() == QAudio::SuspendedState)
        m_output->resume();
}

void AudioPlayback::setVolume(qreal volume)
{
    m_volume = volume;
    if (m_output)
        m_output->setVolume(volume);
}

void AudioPlayback::stop()
{
    if (m_thread)
        disconnect(m_thread, nullptr, this, nullptr);
    m_thread.clear();
    if (m_output) {
        disconnect(m_output, nullptr, this, nullptr);
        m_output->stop();
        // Its destructor runs the event loop: not from inside the caller's slot.
        m_output->setParent(nullptr);
        m_output->deleteLater();
        m_output = nullptr;
    }
    if (m_device) {
        disconnect(m_device.get(), nullptr, this, nullptr);
        m_device->setOutput(nullptr);
        m_device.reset();
    }
    m_param.reset();
}

void AudioPlayback::onState(QAudio::State state)
{
    if (state != QAudio::StoppedState || !m_output || !m_param)
        return;
    const QAudio::Error error = m_output->error();
    if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError) {
        // The pictures go on, paced without the sound.
        Logger::s_add(QStringLiteral("The sound output stopped (error %1): playing without sound.").arg(int(error)));
        m_param->audioEnabled = false;
    }
}
