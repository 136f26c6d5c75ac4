#pragma once

#include <QString>
#include <QUrl>
#include <QWebEnginePage>

// The cloud-disk page keeps its main frame on the cloud disk: any other address a link, a
// script, a redirect or a load leads it to opens in the system browser instead (web addresses
// only). Frames inside it go where they like; the bridge is never theirs.
class CloudDiskPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit CloudDiskPage(QObject *parent);

    // An address for the log: without user info, query or fragment (those may carry tokens).
    static QString loggable(const QUrl &url);
    static QString originOf(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};
