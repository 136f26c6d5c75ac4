#include "SingleInstanceApplication.h"

#include "DownloadUpdaterThread.h"
#include "FileTrust.h"
#include "FolderOpener.h"
#include "Globals.h"
#include "Logger.h"
#include "NetworkManager.h"
#include "Settings.h"
#include "UpdaterTooltip.h"

#include <QDir>
#include <QEvent>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>

namespace {
const QString kChannel = QStringLiteral("Brasko_LocalServer");
} // namespace

SingleInstanceApplication::SingleInstanceApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    (new FolderOpener(this))->install();
}

QString SingleInstanceApplication::channelPath()
{
    // Another user's socket in a shared folder can be neither removed nor trusted.
    const QString temp = QDir::tempPath();
    if (!FileTrust::isSharedFolder(temp))
        return temp + QLatin1Char('/') + kChannel;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (FileTrust::isOwnPrivateFolder(runtime))
        return runtime + QLatin1Char('/') + kChannel;
    const QString own = temp + QStringLiteral("/Brasko-%1").arg(FileTrust::userId());
    if (FileTrust::makeOwnPrivateFolder(own))
        return own + QLatin1Char('/') + kChannel;
    return QString();
}

bool SingleInstanceApplication::claimChannel(QLocalSocket &socket, QLocalServer &server)
{
    const QString channel = channelPath();
    if (channel.isEmpty()) {
        Logger::s_add(
            QStringLiteral("Single-instance channel %1 not available: no folder of this user for it").arg(kChannel));
        return true;
    }
    socket.connectToServer(channel, QIODevice::ReadOnly);
    if (socket.waitForConnected(1000))
        return false;
    // Nobody answered: a socket file left by an instance that did not end cleanly
    // would make the listen fail.
    QLocalServer::removeServer(channel);
    if (!server.listen(channel))
        Logger::s_add(QStringLiteral("Single-instance channel %1 not available: %2 (%3)")
                          .arg(kChannel, server.errorString(), channel));
    return true;
}

bool SingleInstanceApplication::event(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange) {
        setApplicationDisplayName(QObject::tr("Brasko"));
        emit languageChanged();
    }
    return QApplication::event(e);
}

void SingleInstanceApplication::checkForUpdate()
{
    auto *manager = new NetworkManager(nullptr);
    connect(manager, &NetworkManager::requestFinished, this, &SingleInstanceApplication::onGetLatestVersion);
    connect(manager, &NetworkManager::requestFinished, manager, &QObject::deleteLater);
    manager->getLatestVersion(QVariantMap());
}

bool SingleInstanceApplication::isNewerVersion(const QString &remote, const QString &local)
{
    const QStringList r = remote.mid(1).split(QLatin1Char('.'));
    const QStringList l = local.mid(1).split(QLatin1Char('.'));
    if (r.size() != l.size())
        return false;
    for (int i = 0; i < r.size(); ++i) {
        const int a = r.at(i).toInt();
        const int b = l.at(i).toInt();
        if (a < b)
            return false;
        if (a > b)
            return true;
    }
    return false;
}

void SingleInstanceApplication::onGetLatestVersion(int code, QString msg, QVariant data)
{
    Q_UNUSED(msg)
    if (code != 0)
        return;
    const QJsonObject object = data.toJsonObject();
    const QString version = object.value(QStringLiteral("version_number")).toString();
    showUpdaterTooltip(object.value(QStringLiteral("remark")).toString());
    if (!isNewerVersion(version, QStringLiteral(APP_VERSION)))
        return;
    Logger::s_add(
        QStringLiteral("New version found.localver:%1, latestver:%2").arg(QStringLiteral(APP_VERSION), version));
    auto *thread = new DownloadUpdaterThread(nullptr);
    thread->start(QThread::InheritPriority);
}

void SingleInstanceApplication::showUpdaterTooltip(QString remark)
{
    latestVersionRemark = remark;
    if (!Settings().isUpdaterDialog())
        return;
    // The notice clears IsUpdaterDialog as it is built and frees itself when closed.
    auto *tooltip = new UpdaterTooltip(nullptr);
    tooltip->setAttribute(Qt::WA_DeleteOnClose);
    tooltip->move(Globals::primaryScreenAvailableGeometry().center() - tooltip->rect().center());
    tooltip->show();
}
