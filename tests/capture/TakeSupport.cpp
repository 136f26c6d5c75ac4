#include "TakeSupport.h"

#include "CaptureManager.h"
#include "CaptureVideo.h"
#include "PulseAudioEndpoint.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

void Take::watch(CaptureManager *engine, QObject *context)
{
    QObject::connect(engine, &CaptureManager::sig_error, context, [this](const QString &e) { errors << e; });
    QObject::connect(engine, &CaptureManager::sig_captureFinished, context,
                     [this](const QString &n) { finished << n; });
    QObject::connect(engine, &CaptureManager::sig_deviceInvalidated, context, [this] { ++invalidated; });
}

QString beginTake(CaptureManager *engine, Take *take, const QString &path, QObject *context)
{
    engine->setFileName(path);
    if (take)
        take->watch(engine, context);
    return engine->start() ? path : QString();
}

bool startAfterCountdown(CaptureManager *engine, Take *take, const QString &path, QObject *context, qint64 countdownEnd,
                         qint64 *askedAt)
{
    engine->setFileName(path);
    if (take)
        take->watch(engine, context);
    if (!engine->prepare())
        return false;
    QEventLoop countdown;
    QTimer::singleShot(int(qMax<qint64>(0, countdownEnd - QDateTime::currentMSecsSinceEpoch())), Qt::PreciseTimer,
                       &countdown, &QEventLoop::quit);
    countdown.exec();
    if (askedAt)
        *askedAt = QDateTime::currentMSecsSinceEpoch();
    return engine->start();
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

QList<qint64> startTakeDriver(QProcess *driver, const QString &program, const QString &appDir, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRASKO_APP_DIR"), appDir);
    driver->setProcessEnvironment(env);
    driver->setStandardErrorFile(QProcess::nullDevice());
    driver->start(program, args);
    if (!driver->waitForStarted(5000))
        return {};
    QElapsedTimer waited;
    waited.start();
    while (!driver->canReadLine() && driver->state() == QProcess::Running && waited.elapsed() < 20000)
        driver->waitForReadyRead(100);
    const QList<QByteArray> line = driver->readLine().trimmed().split(' ');
    if (line.value(0) != "clock")
        return {};
    QList<qint64> numbers;
    for (int i = 1; i < line.size(); ++i)
        numbers << line[i].toLongLong();
    return numbers;
}

void takeEveryQueuedPicture(CaptureVideo *video, const std::function<void(const CapturedFrame &)> &visit)
{
    int superseded = 0;
    const qint64 newest = video->newestTime();
    for (qint64 t = newest - 5000; t <= newest + 1; ++t) {
        const CapturedFrame f = video->takeFrame(t, &superseded);
        if (f.isEmpty())
            continue;
        visit(f);
        video->releaseFrame(f.bufferIndex);
    }
}

QString pactl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QList<QProcess *> listenToMonitors(const QStringList &monitors, QObject *parent)
{
    QList<QProcess *> listeners;
    for (const QString &monitor : monitors) {
        auto *p = new QProcess(parent);
        p->start(QStringLiteral("parec"), {QStringLiteral("--device=") + monitor, QStringLiteral("--latency-msec=20")});
        listeners << p;
        if (!p->waitForStarted(3000)) {
            endProcesses(listeners);
            return {};
        }
    }
    // Each sink answers once its listener has read from it; what they read goes nowhere.
    for (QProcess *p : listeners) {
        QElapsedTimer waited;
        waited.start();
        while (p->bytesAvailable() == 0 && p->state() == QProcess::Running && waited.elapsed() < 10000)
            p->waitForReadyRead(100);
        if (p->bytesAvailable() == 0) {
            endProcesses(listeners);
            return {};
        }
        p->readAllStandardOutput();
        QObject::connect(p, &QProcess::readyReadStandardOutput, p, [p] { p->readAllStandardOutput(); });
    }
    return listeners;
}

void endProcesses(const QList<QProcess *> &processes)
{
    for (QProcess *p : processes) {
        if (!p)
            continue;
        p->kill();
        p->waitForFinished(3000);
    }
}

void keepFailedTakes(const QString &dir, const QString &prefix)
{
    const QDir kept(QCoreApplication::applicationDirPath() + QStringLiteral("/failed-takes"));
    kept.mkpath(QStringLiteral("."));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QStringList takes = QDir(dir).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    for (const QString &name : takes) {
        if (!name.startsWith(prefix))
            continue;
        const QString to = kept.filePath(stamp + QLatin1Char(' ') + name);
        if (QFile::copy(QDir(dir).filePath(name), to))
            qDebug().noquote() << "the take is kept in" << to;
    }
}

QString missingTestServers()
{
    const QString how = QStringLiteral(": run the tests through scripts/test.sh, which starts them");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X display (DISPLAY is not set)") + how;
    QProcess xdpyinfo;
    xdpyinfo.start(QStringLiteral("xdpyinfo"), QStringList());
    if (!xdpyinfo.waitForFinished(5000) || xdpyinfo.exitStatus() != QProcess::NormalExit || xdpyinfo.exitCode() != 0)
        return QStringLiteral("the X display %1 does not answer (xdpyinfo)").arg(qEnvironmentVariable("DISPLAY")) + how;
    if (pactl({QStringLiteral("info")}).isEmpty())
        return QStringLiteral("the sound server does not answer (pactl info)") + how;
    const QStringList sinks =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}).split('\n');
    for (const QString &name : {QStringLiteral("spk"), QStringLiteral("mic")}) {
        bool found = false;
        for (const QString &line : sinks)
            found = found || line.section('\t', 1, 1) == name;
        if (!found)
            return QStringLiteral("the sound server has no null sink \"%1\"").arg(name) + how;
    }
    return QString();
}
