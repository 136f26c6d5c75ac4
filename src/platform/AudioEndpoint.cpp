#include "AudioEndpoint.h"

#include "PulseAudioEndpoint.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_factoryMutex;
AudioEndpoint::Factory s_factory;
} // namespace

std::unique_ptr<AudioEndpoint> AudioEndpoint::create(int deviceType)
{
    {
        QMutexLocker locker(&s_factoryMutex);
        if (s_factory)
            return s_factory(deviceType);
    }
    if (deviceType == 1)
        return std::make_unique<PulseAudioEndpoint>(PulseAudioEndpoint::Microphone);
    if (deviceType == 2)
        return std::make_unique<PulseAudioEndpoint>(PulseAudioEndpoint::SpeakerMonitor);
    return nullptr;
}

void AudioEndpoint::setFactory(const Factory &factory)
{
    QMutexLocker locker(&s_factoryMutex);
    s_factory = factory;
}
