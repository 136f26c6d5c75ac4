#include "SingleInstanceApplication.h"

#include "DownloadUpdaterThread.h"
#include "FileTrust.h"
#include "FolderOpener.h"
#include "Globals.h"
#include "InstanceChannel.h"
#include "Logger.h"
#include "MessageBoxCustom.h"
#include "NetworkManager.h"
#include "PrivateFiles.h"
#include "Settings.h"
#include "UpdaterTooltip.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QJsonObject>
#include <QStringList>

namespace {
const QString kChannel = QStringLiteral("Brasko_LocalServer");
// How long a start waits for a holder's answer: a running instance answers at once, one still
// starting once its window is up.
const int kAnswerWaitMs = 5000;
} // namespace

SingleInstanceApplication::SingleInstanceApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // What the program makes from here on is its user's alone.
    PrivateFiles::setUp();
    (new FolderOpener(this))->install();
}

QString SingleInstanceApplication::channelName()
{
    return InstanceChannel::name(kChannel, Globals::appDir().absolutePath());
}

QStringList SingleInstanceApplication::channelFolders()
{
    const uint user = FileTrust::userId();
    QStringList folders{Globals::appDir().absoluteFilePath(QStringLiteral(".instance-%1").arg(user)),
                        QStringLiteral("/run/user/%1/brasko").arg(user)};
    // A home that is not his (HOME left pointing at another user's) gets nothing of his.
    for (const QString &home : {qEnvironmentVariable("HOME"), InstanceChannel::accountHome()}) {
        const QString folder = home + QStringLiteral("/.cache/brasko-instance");
        if (!home.isEmpty() && QFileInfo(home).ownerId() == user && !folders.contains(folder))
            folders << folder;
    }
    return folders << QStringLiteral("/tmp/brasko-%1").arg(user);
}

SingleInstanceApplication::ChannelClaim SingleInstanceApplication::claimChannel(InstanceChannel &channel,
                                                                                QString *reason)
{
    QString logged;
    const QStringList folders = channelFolders();
    // The folder his cache lies in, for a place in it.
    for (const QString &folder : folders) {
        if (folder.endsWith(QLatin1String("/.cache/brasko-instance")))
            QDir().mkdir(QFileInfo(folder).path());
    }
    const InstanceChannel::State state = channel.claim(folders, channelName(), kAnswerWaitMs);
    for (const QString &skipped : channel.skipped())
        Logger::s_add(QStringLiteral("Single-instance channel place skipped: %1").arg(skipped));
    switch (state) {
    case InstanceChannel::Listening:
        return FirstInstance;
    case InstanceChannel::HeldByThisUser:
        return AlreadyRunning;
    case InstanceChannel::HeldByOtherUser:
        logged = QStringLiteral("held by a program of user %1").arg(channel.holderUid());
        *reason = tr("a program of user %1 answers on it").arg(channel.holderUid());
        break;
    case InstanceChannel::NotAnswering:
        logged = QStringLiteral("held, but no answer within %1 ms").arg(kAnswerWaitMs);
        *reason = tr("an earlier start of Brasko holds it, but does not answer");
        break;
    default:
        logged = channel.errorString();
        *reason = tr("it cannot be made: %1").arg(channel.errorString());
        break;
    }
    Logger::s_add(
        QStringLiteral("Single-instance channel %1 not available: %2; this start ends").arg(kChannel, logged));
    return ChannelRefused;
}

void SingleInstanceApplication::tellStartRefused(const QString &reason)
{
    MessageBoxCustom::showSubjectMessage(
        nullptr, tr("Information"), tr("Brasko cannot start"), Qt::AlignLeft | Qt::AlignVCenter,
        tr("Brasko cannot tell whether it already runs for you on this folder: the channel it asks cannot be "
           "used (%1). Close the program that holds it and start Brasko again.")
            .arg(reason),
        Qt::AlignLeft | Qt::AlignTop, tr("Sure"), QString(), MessageBoxCustom::PrimaryOk);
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
    thread->begin();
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
