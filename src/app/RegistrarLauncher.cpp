#include "RegistrarLauncher.h"

#include "Globals.h"
#include "Logger.h"
#include "MessageBoxCustom.h"
#include "UserProcess.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

RegistrarLauncher::RegistrarLauncher()
    : m_programFolder(QCoreApplication::applicationDirPath())
    , m_elevationTool(QStringLiteral("/usr/bin/pkexec"))
    , m_root(FileTrust::runningAsRoot())
    , m_tellUser(&RegistrarLauncher::showSourceMissing)
{}

QString RegistrarLauncher::registrarPath() const
{
    return QDir(m_programFolder).absoluteFilePath(QStringLiteral("Regmora"));
}

QStringList RegistrarLauncher::commandLine() const
{
    return commandLine(registrarPath());
}

QStringList RegistrarLauncher::commandLine(const QString &checkedPath) const
{
    // The path exactly as checked, never resolved again: what was checked is what runs.
    if (m_root)
        return {checkedPath};
    return {m_elevationTool, checkedPath};
}

bool RegistrarLauncher::runAndWait(const QStringList &command, bool elevated)
{
    UserProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) {
        Logger::s_add(QStringLiteral("Registrar not started: %1").arg(process.errorString()));
        return false;
    }
    process.waitForFinished(-1);
    const int code = process.exitCode();
    if (process.exitStatus() != QProcess::NormalExit)
        Logger::s_add(QStringLiteral("Registrar crashed"));
    else if (elevated && (code == 126 || code == 127))
        Logger::s_add(QStringLiteral("Registrar not run: elevation refused (%1)").arg(code));
    else if (code != 0)
        Logger::s_add(QStringLiteral("Registrar failed (exit code %1)").arg(code));
    return process.exitStatus() == QProcess::NormalExit && code == 0;
}

bool RegistrarLauncher::run()
{
    bool ok = false;
    const QString path = registrarPath();
    if (!QFileInfo(path).isExecutable()) {
        Logger::s_add(QStringLiteral("Registrar not started: %1 is missing").arg(path));
    } else {
        QString why;
        const bool trusted = FileTrust::onlyRootMayChange(path, &why, m_mounts);
        if (trusted)
            ok = runAndWait(commandLine(path), !m_root);
        else
            Logger::s_add(QStringLiteral("Registrar not run as root: %1").arg(why));
        // Without root the user's own run registers the source for him alone.
        if (!ok && !m_root) {
            ok = runAndWait({path}, false);
            if (ok)
                Logger::s_add(
                    QStringLiteral("Registrar run as the user: the screen source is registered for this user only"));
        }
    }
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    if (!Globals::hasScreenCaptureRecorder() && m_tellUser)
        m_tellUser();
    return ok;
}

void RegistrarLauncher::showSourceMissing()
{
    MessageBoxCustom::showSubjectMessage(
        nullptr, tr("Information"), tr("Screen recording is not available"), Qt::AlignLeft | Qt::AlignVCenter,
        tr("The screen capture source is missing and could not be registered."), Qt::AlignLeft | Qt::AlignTop,
        tr("Sure"), QString(), MessageBoxCustom::PrimaryOk);
}
