#include "ScreenSourceRegistration.h"

#include "FileTrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString ScreenSourceRegistration::machinePath()
{
    const QByteArray env = qgetenv("BRASKO_REGISTRY_DIR");
    const QString dir = env.isEmpty() ? QStringLiteral("/var/lib/brasko") : QString::fromLocal8Bit(env);
    return dir + QStringLiteral("/screen-capture-recorder.reg");
}

QString ScreenSourceRegistration::userPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/brasko/screen-capture-recorder.reg");
}

bool ScreenSourceRegistration::isRegistered()
{
    // A record is a regular file; whatever else stands in its place registers nothing.
    return FileTrust::isRegularFile(machinePath(), FileTrust::RefuseLinks) ||
           FileTrust::isRegularFile(userPath(), FileTrust::RefuseLinks);
}

static bool writeRecord(const QString &path, const QString &modulePath)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = QStringLiteral("name=screen-capture-recorder\nmodule=%1\n").arg(modulePath).toUtf8();
    // Flushed before commit(), which misses an error of its own last flush (a full disk).
    if (f.write(data) != data.size() || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString ScreenSourceRegistration::registerSource(const QString &modulePath)
{
    // Only root's record speaks for every user of the machine.
    if (FileTrust::runningAsRoot() && writeRecord(machinePath(), modulePath))
        return machinePath();
    if (writeRecord(userPath(), modulePath))
        return userPath();
    return QString();
}

bool ScreenSourceRegistration::unregisterSource()
{
    bool ok = true;
    for (const QString &p : {machinePath(), userPath()}) {
        if (QFile::exists(p) && !QFile::remove(p))
            ok = false;
    }
    return ok;
}
