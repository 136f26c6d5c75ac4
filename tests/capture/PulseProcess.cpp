#include "PulseProcess.h"

#include "TakeSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {
const int kWaitMs = 10000;
} // namespace

PulseProcess::~PulseProcess()
{
    end();
}

bool PulseProcess::startAsServer()
{
    end();
    if (!m_dir.isValid()) {
        fprintf(stderr, "FAIL: no sound server started: no temporary folder\n");
        return false;
    }
    const QString dir = m_dir.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_process.setProcessEnvironment(env);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"),
                     QStringLiteral("--load=module-null-sink sink_name=spk rate=48000 channels=2"),
                     QStringLiteral("--load=module-null-sink sink_name=mic rate=48000 channels=2"),
                     QStringLiteral("--load=module-native-protocol-unix socket=%1/native auth-anonymous=1").arg(dir),
                     QStringLiteral("--log-target=file:%1/pulse.log").arg(dir)});
    if (!m_process.waitForStarted(5000)) {
        fprintf(stderr, "FAIL: no sound server started: %s\n", qPrintable(m_process.errorString()));
        return false;
    }
    m_pid = m_process.processId();
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1/native").arg(dir).toLocal8Bit());
    QElapsedTimer timer;
    timer.start();
    while (m_process.state() == QProcess::Running && timer.elapsed() < kWaitMs) {
        if (!pactl({QStringLiteral("info")}).isEmpty()) {
            pactl({QStringLiteral("set-default-sink"), QStringLiteral("spk")});
            pactl({QStringLiteral("set-default-source"), QStringLiteral("mic.monitor")});
            return true;
        }
        QThread::msleep(50);
    }
    fprintf(stderr, "FAIL: the sound server of the test did not answer (log: %s/pulse.log)\n", qPrintable(dir));
    end();
    return false;
}

void PulseProcess::end()
{
    if (m_process.state() != QProcess::NotRunning) {
        // A server the test stopped ends only once it runs again.
        ::kill(pid_t(m_pid), SIGCONT);
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    m_pid = 0;
}
