#include "UpdaterLauncher.h"

#include "Deployment.h"
#include "Globals.h"
#include "UpdaterSignature.h"
#include "UserProcess.h"

#include <QFile>
#include <QFileInfo>

QString UpdaterLauncher::updaterPath()
{
    return Globals::appDir().absoluteFilePath(QStringLiteral("BKUpdater.exe"));
}

QString UpdaterLauncher::signaturePath()
{
    return updaterPath() + QStringLiteral(".sig");
}

bool UpdaterLauncher::start(QString *error)
{
    QString reason;
    const QString program = updaterPath();
    const QFileInfo info(program);
    if (!info.isFile()) {
        reason = QStringLiteral("updater program missing");
    } else if (!UpdaterSignature::verify(program, signaturePath(), Deployment::updaterPublicKeyPath(), &reason)) {
        reason = QStringLiteral("updater signature check failed: ") + reason;
    } else {
        // A downloaded file carries no execute permission.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        // With the user's own umask: what it installs is as he would have it.
        QString why;
        if (!UserProcess::startDetached(program, QStringList(), Globals::appDir().absolutePath(), &why))
            reason = QStringLiteral("updater program could not be started: ") + why;
    }
    if (error)
        *error = reason;
    return reason.isEmpty();
}
