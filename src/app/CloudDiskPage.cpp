#include "CloudDiskPage.h"

#include "Logger.h"
#include "WebView.h"

#include <QDesktopServices>

CloudDiskPage::CloudDiskPage(QObject *parent)
    : QWebEnginePage(parent)
{}

QString CloudDiskPage::loggable(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString CloudDiskPage::originOf(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool CloudDiskPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (!isMainFrame || WebView::isCloudDiskOrigin(url))
        return true;
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        Logger::s_add(QStringLiteral("CloudDisk >> opened in the browser: %1").arg(loggable(url)));
        QDesktopServices::openUrl(url);
    } else {
        Logger::s_add(QStringLiteral("CloudDisk >> not opened: an address of %1").arg(url.scheme()));
    }
    return false;
}
