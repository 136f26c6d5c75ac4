#include "XvfbProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {
const int kFirstDisplay = 150;
const int kLastDisplay = 199;
const int kWaitMs = 5000;
} // namespace

XvfbProcess::~XvfbProcess()
{
    end();
}

QString XvfbProcess::lockFile(int display)
{
    return QStringLiteral("/tmp/.X%1-lock").arg(display);
}

QString XvfbProcess::socketFile(int display)
{
    return QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
}

// The lock file names our process (another run may have taken the same display).
bool XvfbProcess::ownsLock(int display) const
{
    QFile lock(lockFile(display));
    if (!lock.open(QIODevice::ReadOnly))
        return false;
    return m_pid > 0 && lock.readAll().trimmed().toLongLong() == m_pid;
}

bool XvfbProcess::start(const QString &screen, const QStringList &more)
{
    end();
    for (int n = kFirstDisplay; n <= kLastDisplay; ++n) {
        if (QFile::exists(lockFile(n)) || QFile::exists(socketFile(n)))
            continue;
        m_process.start(QStringLiteral("Xvfb"), QStringList{QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                                                            QStringLiteral("0"), screen, QStringLiteral("-nolisten"),
                                                            QStringLiteral("tcp"), QStringLiteral("-noreset")} +
                                                    more);
        if (!m_process.waitForStarted(3000))
            return false;
        m_pid = m_process.processId();
        QElapsedTimer timer;
        timer.start();
        while (m_process.state() == QProcess::Running && timer.elapsed() < kWaitMs) {
            if (QFile::exists(socketFile(n)) && ownsLock(n)) {
                m_display = n;
                return true;
            }
            QThread::msleep(20);
        }
        // Taken meanwhile, or no answer: this server is ended and the next display tried.
        m_display = n;
        end();
    }
    return false;
}

bool XvfbProcess::startAsDisplay(const QString &screen)
{
    if (!start(screen)) {
        fprintf(stderr, "FAIL: no X server (Xvfb) started\n");
        return false;
    }
    qputenv("DISPLAY", displayName().toLocal8Bit());
    return true;
}

bool XvfbProcess::end()
{
    if (m_display < 0)
        return true;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // A killed (or crashed) server leaves its lock file and socket: removed here, and only
    // when the lock is ours.
    if (m_process.state() == QProcess::NotRunning && ownsLock(m_display)) {
        QFile::remove(lockFile(m_display));
        QFile::remove(socketFile(m_display));
    }
    m_pid = 0;
    const bool gone = !QFile::exists(lockFile(m_display)) && !QFile::exists(socketFile(m_display));
    m_display = -1;
    return gone;
}
