#include "SingleInstanceApplication.h"

#include "DownloadUpdaterThread.h"
#include "Globals.h"
#include "Logger.h"
#include "NetworkManager.h"
#include "Settings.h"
#include "UpdaterTooltip.h"

#include <QEvent>
#include <QJsonObject>
#include <QStringList>

SingleInstanceApplication::SingleInstanceApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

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
