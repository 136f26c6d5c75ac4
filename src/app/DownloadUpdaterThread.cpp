#include "DownloadUpdaterThread.h"

#include "ApiOssCppServer.h"
#include "Deployment.h"
#include "DetachedThreads.h"
#include "Globals.h"
#include "Logger.h"
#include "Settings.h"
#include "UpdateFileSet.h"
#include "UpdaterSignature.h"
#include "UserProcess.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>

namespace {
QAtomicInt s_restartRequested(0);
// GUI thread only.
std::function<void()> s_quitSequence;

struct UpdateFile
{
    const char *objectKey;
    const char *localName;
};
// The signature goes in place before the program, so that a program on disk
// never pairs with a signature of another download for long.
const UpdateFile kFiles[] = {
    {"upgradePackage/upgradePatch.zip", "temp.zip"},
    {"upgradePackage/BKUpdater.exe.sig", "BKUpdater.exe.sig"},
    {"upgradePackage/BKUpdater.exe", "BKUpdater.exe"},
};
const char *const kStagingFolder = "updater-download";
} // namespace

DownloadUpdaterThread::DownloadUpdaterThread(QObject *parent)
    : QThread(parent)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void DownloadUpdaterThread::begin()
{
    start(QThread::InheritPriority);
    DetachedThreads::adopt(this);
}

bool DownloadUpdaterThread::restartRequested()
{
    return s_restartRequested.loadAcquire() != 0;
}

void DownloadUpdaterThread::setQuitSequence(std::function<void()> quit)
{
    s_quitSequence = std::move(quit);
}

bool DownloadUpdaterThread::startRequestedRestart()
{
    if (!restartRequested())
        return false;
    // With the user's own umask: the new process starts as he started this one.
    return UserProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList(), QString());
}

bool DownloadUpdaterThread::download()
{
    const QDir appDir = Globals::appDir();
    QStringList names;
    for (const UpdateFile &f : kFiles)
        names << QLatin1String(f.localName);
    UpdateFileSet files(appDir, names);
    files.recoverInterrupted();

    // "temp.zip" in the application folder tells the about dialog that an update is on its
    // way: without a previous package an empty one stands for it while the set downloads.
    const QString cue = appDir.filePath(QStringLiteral("temp.zip"));
    QFile placeholder(cue);
    const bool cuePlaced = !QFileInfo::exists(cue) && placeholder.open(QIODevice::NewOnly | QIODevice::WriteOnly);
    placeholder.close();

    QDir staging(appDir.filePath(QLatin1String(kStagingFolder)));
    staging.removeRecursively();
    bool all = appDir.mkpath(QLatin1String(kStagingFolder));

    if (all) {
        // Every object is fetched even after a failure, as before.
        ApiOssCppServer oss;
        for (const UpdateFile &f : kFiles)
            all = oss.GetObjectToFile(staging.filePath(QLatin1String(f.localName)), QLatin1String(f.objectKey)) && all;
    }

    if (all) {
        QString error;
        if (!UpdaterSignature::verify(staging.filePath(QStringLiteral("BKUpdater.exe")),
                                      staging.filePath(QStringLiteral("BKUpdater.exe.sig")),
                                      Deployment::updaterPublicKeyPath(), &error)) {
            Logger::s_add(QStringLiteral("updater signature check failed: %1").arg(error));
            all = false;
        }
    }
    // The previous files stay until the new set is complete and checked, and come back
    // whole if moving the new set in fails half way.
    if (all)
        all = files.replaceFrom(staging);
    if (all)
        QFile::setPermissions(appDir.filePath(QStringLiteral("BKUpdater.exe")),
                              QFile::permissions(appDir.filePath(QStringLiteral("BKUpdater.exe"))) | QFile::ExeOwner |
                                  QFile::ExeUser);
    else if (cuePlaced)
        QFile::remove(cue);
    staging.removeRecursively();
    return all;
}

void DownloadUpdaterThread::run()
{
    bool ok = false;
    {
        QMutexLocker lock(&cloudTransferMutex);
        ok = download();
        Settings settings;
        if (ok) {
            Logger::s_add(QStringLiteral("download updater success."));
            settings.setUpdater(true);
        } else {
            Logger::s_add(QStringLiteral("download updater error."));
            settings.setUpdater(false);
        }
        settings.sync();
        emit downloadSuccess(ok);
    }
    if (ok && restartAfterDownload) {
        // The quit runs on the GUI thread, as every other quit does; the new process starts
        // after the event loop ended.
        s_restartRequested.storeRelease(1);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (s_quitSequence)
                    s_quitSequence();
                else
                    QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    }
}
