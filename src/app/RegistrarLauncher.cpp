#include "RegistrarLauncher.h"

#include "Globals.h"
#include "Logger.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

RegistrarLauncher::RegistrarLauncher()
    : m_elevationTool(QStringLiteral("/usr/bin/pkexec"))
    , m_root(geteuid() == 0)
{}

QString RegistrarLauncher::registrarPath()
{
    return Globals::appDir().absoluteFilePath(QStringLiteral("Regmora"));
}

QStringList RegistrarLauncher::commandLine() const
{
    if (m_root)
        return {registrarPath()};
    return {m_elevationTool, registrarPath()};
}

bool RegistrarLauncher::run()
{
    bool ok = false;
    const QStringList command = commandLine();
    if (!QFileInfo(registrarPath()).isExecutable()) {
        Logger::s_add(QStringLiteral("Registrar not started: %1 is missing").arg(registrarPath()));
    } else {
        QProcess process;
        process.setProgram(command.first());
        process.setArguments(command.mid(1));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start();
        if (!process.waitForStarted(-1)) {
            Logger::s_add(QStringLiteral("Registrar not started: %1").arg(process.errorString()));
        } else {
            process.waitForFinished(-1);
            const int code = process.exitCode();
            if (process.exitStatus() != QProcess::NormalExit)
                Logger::s_add(QStringLiteral("Registrar crashed"));
            else if (!m_root && (code == 126 || code == 127))
                Logger::s_add(QStringLiteral("Registrar not run: elevation refused (%1)").arg(code));
            else if (code != 0)
                Logger::s_add(QStringLiteral("Registrar failed (exit code %1)").arg(code));
            else
                ok = true;
        }
    }
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}
