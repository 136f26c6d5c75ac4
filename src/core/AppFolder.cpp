#include "AppFolder.h"

#include "FileTrust.h"
#include "Logger.h"
#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

namespace {
QMutex s_deviceIdMutex;
QString s_deviceId;

// The names of what the program makes in the application folder.
const QStringList kProgramEntries{
    QStringLiteral("BraskoSaves"),
    QStringLiteral("logs"),
    QStringLiteral("dump"),
    QStringLiteral("config.ini"),
    QStringLiteral("upload.bat*"),
    QStringLiteral("upload_*.ucp"),
    QStringLiteral(".partial"),
    QStringLiteral(".instance-*"),
    QStringLiteral("updater-download"),
    QStringLiteral("[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]"), // a day's recordings of the device
};

QString canonical(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : real;
}
} // namespace

QDir AppFolder::appDir()
{
    const QString env = QString::fromLocal8Bit(qgetenv("BRASKO_APP_DIR"));
    if (!env.isEmpty()) {
        QDir().mkpath(env);
        return QDir(env);
    }
    const QString programDir = QCoreApplication::applicationDirPath();
    if (!programDir.isEmpty() && QFileInfo(programDir).isWritable())
        return QDir(programDir);
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brasko");
    QDir().mkpath(data);
    return QDir(data);
}

void AppFolder::makePrivate(const QString &programFolder)
{
    const QString folder = canonical(appDir().absolutePath());
    const QDir dir(folder);
    if (!FileTrust::isOwnPrivateFolder(folder))
        return;
    if (canonical(folder) != canonical(programFolder))
        PrivateFiles::makeOwn(folder);
    const QStringList entries =
        dir.entryList(kProgramEntries, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        PrivateFiles::makeOwn(dir.filePath(entry));
}

QString AppFolder::deviceId()
{
    return readOrCreateDeviceId();
}

QString AppFolder::readOrCreateDeviceId()
{
    // Created once under a lock, then cached: the stored id never changes.
    QMutexLocker lock(&s_deviceIdMutex);
    if (!s_deviceId.isEmpty())
        return s_deviceId;
    // The user's native settings file; nothing else than a regular file standing there is read.
    const QString recordPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/vnor/vnor_brsk.conf");
    QString why;
    if (FileTrust::examine(recordPath, FileTrust::FollowLinks, &why) == FileTrust::NotRegular) {
        Logger::s_addOnce(
            QStringLiteral("%1 is not a regular file (%2); the device id is not kept").arg(recordPath, why));
        s_deviceId = (QStringLiteral("P-") + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUpper();
        return s_deviceId;
    }
    QSettings record(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("vnor"),
                     QStringLiteral("vnor_brsk"));
    record.beginGroup(QStringLiteral("install"));
    QByteArray stored = record.value(QStringLiteral("install_uuid")).toByteArray();
    QString id = QString::fromUtf8(QByteArray::fromHex(stored).toUpper());
    if (stored.isEmpty() || !id.startsWith(QLatin1String("P-"))) {
        QString text = QUuid::createUuid().toString();
        text.replace(QLatin1String("{"), QString()).replace(QLatin1String("}"), QString());
        text.prepend(QLatin1String("P-"));
        stored = text.toUtf8().toHex().toUpper();
        record.setValue(QStringLiteral("install_uuid"), stored);
        record.sync();
        id = QString::fromUtf8(QByteArray::fromHex(stored).toUpper());
    }
    record.endGroup();
    if (record.status() == QSettings::NoError)
        s_deviceId = id;
    return id;
}
