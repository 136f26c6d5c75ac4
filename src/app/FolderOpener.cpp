#include "FolderOpener.h"

#include "Logger.h"
#include "MessageBoxCustom.h"
#include "SystemOpener.h"

#include <QDesktopServices>

FolderOpener::FolderOpener(QObject *parent)
    : QObject(parent)
{}

void FolderOpener::install()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https")})
        QDesktopServices::setUrlHandler(scheme, this, "openWeb");
}

void FolderOpener::openWeb(const QUrl &url)
{
    const QString address = url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    connect(SystemOpener::open(url), &SystemOpener::failed, this, [address](const QString &reason) {
        Logger::s_add(QStringLiteral("Web page %1 not opened: %2").arg(address, reason));
    });
}

void FolderOpener::open(const QUrl &url)
{
    const QString folder = url.toLocalFile();
    connect(SystemOpener::open(url), &SystemOpener::failed, this, [folder](const QString &reason) {
        Logger::s_add(QStringLiteral("Folder %1 not opened: %2").arg(folder, reason));
        MessageBoxCustom::showSubjectMessage(nullptr, tr("Information"), tr("The folder could not be opened"),
                                             Qt::AlignLeft | Qt::AlignVCenter, folder, Qt::AlignLeft | Qt::AlignTop,
                                             tr("Sure"), QString(), MessageBoxCustom::PrimaryOk);
    });
}
