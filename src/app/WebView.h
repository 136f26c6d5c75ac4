#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

class QWebChannel;
class QWebEngineDownloadItem;

// The embedded cloud-disk page. Its calls are published to the page's script as "Dialog"
// (Qt WebChannel, through WebBridge) and answered only for pages of the configured cloud-disk
// origin: the page reports a login, a logout, an address to open outside and full screen / normal.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    QString token() const;
    void clearToken();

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
};
