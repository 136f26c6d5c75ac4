#include "TakeSupport.h"

#include "CaptureManager.h"
#include "PulseAudioEndpoint.h"

#include <QProcess>

void Take::watch(CaptureManager *engine, QObject *context)
{
    QObject::connect(engine, &CaptureManager::sig_error, context, [this](const QString &e) { errors << e; });
    QObject::connect(engine, &CaptureManager::sig_captureFinished, context, [this](const QString &n) { finished << n; });
    QObject::connect(engine, &CaptureManager::sig_deviceInvalidated, context, [this] { ++invalidated; });
}

QString beginTake(CaptureManager *engine, Take *take, const QString &path, QObject *context)
{
    engine->setFileName(path);
    if (take)
        take->watch(engine, context);
    return engine->start() ? path : QString();
}

void useRealEndpoints(bool mic, bool speaker)
{
    AudioEndpoint::setFactory([mic, speaker](int type) -> std::unique_ptr<AudioEndpoint> {
        if (type == 1 && mic)
            return std::make_unique<PulseAudioEndpoint>(PulseAudioEndpoint::Microphone);
        if (type == 2 && speaker)
            return std::make_unique<PulseAudioEndpoint>(PulseAudioEndpoint::SpeakerMonitor);
        return nullptr;
    });
}

QString pactl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}
