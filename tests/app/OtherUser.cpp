#include "OtherUser.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace {
const passwd *nobody()
{
    return getpwnam("nobody");
}
} // namespace

bool OtherUser::available(QString *why)
{
    if (geteuid() != 0)
        *why = QStringLiteral("not root: the test cannot act as another user");
    else if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        *why = QStringLiteral("setpriv is not installed");
    else if (!nobody())
        *why = QStringLiteral("the user nobody does not exist");
    else
        return true;
    return false;
}

uint OtherUser::uid()
{
    return nobody() ? nobody()->pw_uid : 65534;
}

uint OtherUser::gid()
{
    return nobody() ? nobody()->pw_gid : 65534;
}

bool OtherUser::give(const QString &path)
{
    return QProcess::execute(QStringLiteral("chown"),
                             {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid()).arg(gid()), path}) == 0;
}

QProcessEnvironment OtherUser::session(const QString &home, const QString &runtime, const QString &appDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    if (!runtime.isEmpty())
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!appDir.isEmpty())
        env.insert(QStringLiteral("BRASKO_APP_DIR"), appDir);
    return env;
}

void OtherUser::prepare(QProcess &p, const QString &program, const QStringList &args)
{
    p.setProgram(QStandardPaths::findExecutable(QStringLiteral("setpriv")));
    p.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(uid()), QStringLiteral("--regid=%1").arg(gid()),
                               QStringLiteral("--clear-groups"), QStringLiteral("--")}
                   << program << args);
}

bool OtherUser::strangerCanRead(const QString &path)
{
    uint stranger = 60000;
    while (getpwuid(stranger) || stranger == uid())
        ++stranger;
    QProcess p;
    p.setProgram(QStandardPaths::findExecutable(QStringLiteral("setpriv")));
    p.setArguments({QStringLiteral("--reuid=%1").arg(stranger), QStringLiteral("--regid=%1").arg(stranger),
                    QStringLiteral("--clear-groups"), QStringLiteral("--"),
                    QFileInfo(path).isDir() ? QStringLiteral("ls") : QStringLiteral("cat"), path});
    p.start();
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
