#include "ScreenSourceRegistration.h"

#include "FileTrust.h"
#include "WriteLeftovers.h"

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

// The machine-wide record is read by every user's program: it and a folder made for it are
// readable by all, whatever umask the registrar runs with. The user's own stays his alone.
static bool writeRecord(const QString &path, const QString &modulePath, bool forEveryone)
{
    const QFileDevice::Permissions readable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The folders it makes, outermost first.
    QStringList missing;
    for (QString folder = QFileInfo(path).absolutePath(); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).absolutePath())
        missing.prepend(folder);
    for (const QString &folder : qAsConst(missing)) {
        if (!QDir().mkdir(folder) ||
            (forEveryone && !QFile::setPermissions(folder, readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                               QFileDevice::ExeOther)))
            return false;
    }
    // What an earlier write cut short left beside the record.
    WriteLeftovers::remove(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || (forEveryone && !f.setPermissions(readable)))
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
    if (FileTrust::runningAsRoot() && writeRecord(machinePath(), modulePath, true))
        return machinePath();
    if (writeRecord(userPath(), modulePath, false))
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
