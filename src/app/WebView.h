#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

class QWebChannel;
class QWebEngineDownloadItem;

// The embedded cloud-disk page. Its calls are published to the page's script as "Dialog"
// (Qt WebChannel, through WebBridge) and answered only for the main frame of the configured
// cloud-disk origin, which the page never leaves (other addresses open in the system browser):
// the page reports a login, a logout, an address to open outside and full screen / normal.
// It lives in the brasko_webengine module with the browser engine; brasko_createWebView makes one.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    // Invokable: the cloud-disk window reaches the page, loaded as a module, through its meta-object.
    Q_INVOKABLE QString token() const;
    Q_INVOKABLE void clearToken();

    // Scheme, host and port of the cloud-disk web base URL.
    static QUrl cloudDiskOrigin();
    static bool isCloudDiskOrigin(const QUrl &url);

signals:
    void sig_loginUserInformation(QString nickName, QString headImgUrl);
    void sig_handleJsCommond(QString s);
    void sig_loginSuccessed();
    void sig_loginOut();

public slots:
    void recieveJsMessage(QVariant str);
    void getJsRetWxID(QVariant str);
    void getShowNomalCommond(QVariant str);

private slots:
    void onUrlChanged(QUrl url);
    void onCreateDownloadInfo(QWebEngineDownloadItem *softdownload);
    void getUserInfo(QString wxid);
    void onGetUserInfoRequestFinished(int code, QString msg, QVariant data);

private:
    // True when the page showing now is of the cloud-disk origin; otherwise logs the refusal.
    bool callerTrusted(const QString &method);
    // The channel reaches only pages of the cloud-disk origin.
    void updateChannel(const QUrl &url);
    void showDownloadTip(const QString &path, bool completed);

    QString downloadFilePath;
    QWebChannel *channel = nullptr;
    QString loginToken;
    bool channelInstalled = false;
    struct RunningDownload
    {
        QPointer<QWebEngineDownloadItem> item;
        QString path;
    };
    // Accepted downloads not ended yet, by address.
    QHash<QUrl, RunningDownload> runningDownloads;
    // Every download item this page accepted (the engine's restarts included): those still
    // there go with the page, not with the engine's own teardown at exit.
    QList<QPointer<QWebEngineDownloadItem>> acceptedDownloads;
};
