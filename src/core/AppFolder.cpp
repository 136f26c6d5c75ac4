#include "AppFolder.h"

#include "AsideFile.h"
#include "FileTrust.h"
#include "IniFileCheck.h"
#include "Logger.h"
#include "PrivateFiles.h"
#include "WriteLeftovers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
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
    QStringLiteral("config.ini.refused-*"),
    QStringLiteral("upload.bat*"),
    QStringLiteral("upload_*.ucp"),
    QStringLiteral(".partial"),
    QStringLiteral(".instance-*"),
    QStringLiteral("updater-download"),
    QStringLiteral("[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]"), // a day's recordings of the device
};

// How long a start waits for another process's settings write to end.
const int kSettingsLockWaitMs = 2000;

void logRemoved(const QStringList &paths)
{
    for (const QString &path : paths)
        Logger::s_add(QStringLiteral("removed %1, left by an interrupted write").arg(path));
}

// A settings file is written by the settings class, which holds "<file>.lock" while it writes.
void removeSettingsLeftovers(const QString &settingsPath)
{
    if (!QFileInfo(settingsPath).absoluteDir().exists())
        return;
    QLockFile lock(settingsPath + QStringLiteral(".lock"));
    if (!lock.tryLock(kSettingsLockWaitMs)) {
        const QString why = lock.error() == QLockFile::LockFailedError ? QStringLiteral("is being written")
                                                                        : QStringLiteral("cannot be locked");
        Logger::s_add(QStringLiteral("%1 %2: what earlier writes left beside it stays").arg(settingsPath, why));
        return;
    }
    logRemoved(WriteLeftovers::remove(settingsPath));
}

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
    // Chosen once for the program's folder, which does not change while it runs.
    static QMutex mutex;
    static QString chosenFor;
    static QString chosen;
    const QString programDir = QCoreApplication::applicationDirPath();
    QString why;
    QString folder;
    {
        QMutexLocker lock(&mutex);
        if (programDir.isEmpty() || chosenFor != programDir) {
            chosen = folderFor(programDir, &why);
            chosenFor = programDir;
        }
        folder = chosen;
    }
    // Logged outside the lock: the log asks for this folder too.
    if (!why.isEmpty() && !programDir.isEmpty())
        Logger::s_addOnce(QStringLiteral("the program's folder %1 is not used for its files (%2); they are kept in %3")
                              .arg(programDir, why, folder));
    return QDir(folder);
}

QString AppFolder::folderFor(const QString &programFolder, QString *why)
{
    QString reason;
    if (programFolder.isEmpty())
        reason = QStringLiteral("it is not known");
    else if (!QFileInfo(programFolder).isWritable())
        reason = QStringLiteral("it cannot be written");
    else if (FileTrust::onlyUserMayChange(programFolder, &reason))
        return programFolder;
    *why = reason;
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brasko");
    QDir().mkpath(data);
    return data;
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

void AppFolder::removeInterruptedWrites()
{
    const QDir dir = appDir();
    removeSettingsLeftovers(dir.filePath(QStringLiteral("config.ini")));
    // Written only by this process, whose writers have not started yet.
    static const QRegularExpression uploadFiles(
        QStringLiteral("upload\\.bat|upload\\.bat\\.aside|upload\\.bat\\.bad-[0-9-]+|upload_[0-9a-f]{32}\\.ucp"));
    logRemoved(WriteLeftovers::remove(dir, uploadFiles));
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
    // Nor one larger than a record is: it is moved aside, and a new id is kept in a new one.
    const QString refused = IniFileCheck::refusal(recordPath);
    if (!refused.isEmpty()) {
        const QString aside = FileTrust::isRegularFile(recordPath, FileTrust::FollowLinks)
                                  ? AsideFile::move(recordPath, QStringLiteral("refused"))
                                  : QString();
        if (aside.isEmpty()) {
            Logger::s_addOnce(QStringLiteral("%1 %2; the device id is not kept").arg(recordPath, refused));
            s_deviceId = (QStringLiteral("P-") + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUpper();
            return s_deviceId;
        }
        Logger::s_add(QStringLiteral("%1 %2: a new device id is kept, the file is kept as %3")
                          .arg(recordPath, refused, QFileInfo(aside).fileName()));
    }
    removeSettingsLeftovers(recordPath);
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
