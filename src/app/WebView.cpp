#include "WebView.h"

#include "CloudDiskPage.h"
#include "Deployment.h"
#include "LocalServiceInterceptor.h"
#include "Logger.h"
#include "LoginUser.h"
#include "NetworkManager.h"
#include "ScreenGeometry.h"
#include "WebBridge.h"
#include "WindowLook.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

WebView::WebView(QWidget *parent)
    : QWebEngineView(parent)
{
    setPage(new CloudDiskPage(this));
    // Nothing of the page goes to a service on this machine that is not this user's.
    page()->setUrlRequestInterceptor(new LocalServiceInterceptor(page()));
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowFlags(Qt::FramelessWindowHint);
    connect(page(), &QWebEnginePage::urlChanged, this, &WebView::onUrlChanged);
    connect(page()->profile(), &QWebEngineProfile::downloadRequested, this, &WebView::onCreateDownloadInfo);
    channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("Dialog"), new WebBridge(this));
    page()->settings()->setFontFamily(QWebEngineSettings::StandardFont, QStringLiteral("Microsoft YaHei"));
}

WebView::~WebView()
{
    // Downloads still there end with the page: an item left to the profile is torn down with
    // the engine at exit, which crashes now and then.
    for (const QPointer<QWebEngineDownloadItem> &item : qAsConst(acceptedDownloads)) {
        if (!item)
            continue;
        item->disconnect(this);
        item->cancel();
        delete item.data();
    }
}

QString WebView::token() const
{
    return loginToken;
}

void WebView::clearToken()
{
    loginToken.clear();
}

QUrl WebView::cloudDiskOrigin()
{
    const QUrl base(Deployment::cloudDiskBaseUrl());
    QUrl origin;
    origin.setScheme(base.scheme());
    origin.setHost(base.host());
    origin.setPort(base.port());
    return origin;
}

bool WebView::isCloudDiskOrigin(const QUrl &url)
{
    const QUrl origin = cloudDiskOrigin();
    const int defaultPort = origin.scheme() == QLatin1String("https") ? 443 : 80;
    return url.isValid() && !origin.host().isEmpty() && url.scheme() == origin.scheme() &&
           url.host() == origin.host() && url.port(defaultPort) == origin.port(defaultPort);
}

bool WebView::callerTrusted(const QString &method)
{
    const QUrl url = page()->url();
    if (isCloudDiskOrigin(url))
        return true;
    Logger::s_add(QStringLiteral("CloudDisk  <%1> >> refused a call from another origin: %2")
                      .arg(method, CloudDiskPage::originOf(url)));
    return false;
}

void WebView::updateChannel(const QUrl &url)
{
    const bool trusted = isCloudDiskOrigin(url);
    if (trusted == channelInstalled)
        return;
    channelInstalled = trusted;
    page()->setWebChannel(trusted ? channel : nullptr);
    if (!trusted)
        Logger::s_add(QStringLiteral("CloudDisk >> no bridge for a page of another origin: %1")
                          .arg(CloudDiskPage::originOf(url)));
}

void WebView::recieveJsMessage(QVariant str)
{
    if (!callerTrusted(QStringLiteral("recieveJsMessage")))
        return;
    const QString text = str.toString();
    const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
    Logger::s_add(QStringLiteral("CloudDisk recieveJsMessage >> from Js data: %1")
                      .arg(url.isValid() ? CloudDiskPage::loggable(url)
                                         : QStringLiteral("http://") + text.section(QLatin1Char('?'), 0, 0)));
    if (text == QLatin1String("logout")) {
        LoginUser::setUserLoginWXId(QString());
        emit sig_loginOut();
        return;
    }
    if (!url.isValid() || url.host().isEmpty()) {
        Logger::s_add(QStringLiteral("CloudDisk recieveJsMessage >> not an address, not opened"));
        return;
    }
    QDesktopServices::openUrl(url);
}

void WebView::getJsRetWxID(QVariant str)
{
    if (!callerTrusted(QStringLiteral("getJsRetWxID")))
        return;
    const QJsonObject o = QJsonDocument::fromJson(str.toString().toUtf8()).object();
    const QString unionid = o.value(QStringLiteral("unionid")).toString();
    if (unionid.isEmpty()) {
        Logger::s_add(QStringLiteral("CloudDisk  <getJsRetWxID> >> a login without unionid is refused"));
        return;
    }
    loginToken = o.value(QStringLiteral("token")).toString();
    // The account is personal: the log tells only that someone logged in.
    Logger::s_add(QStringLiteral("CloudDisk  <getJsRetWxID> >> logged in"));
    LoginUser::setUserLoginWXId(unionid);
    emit sig_loginSuccessed();
    getUserInfo(unionid);
}

void WebView::getShowNomalCommond(QVariant str)
{
    if (!callerTrusted(QStringLiteral("getShowNomalCommond")))
        return;
    const QString command = str.toString();
    Logger::s_add(QStringLiteral("CloudDisk  <getShowNomalCommond> >> %1").arg(command));
    emit sig_handleJsCommond(command);
}

void WebView::onUrlChanged(QUrl url)
{
    Logger::s_add(QStringLiteral("CloudDisk >> url changed: %1").arg(CloudDiskPage::loggable(url)));
    updateChannel(url);
}

void WebView::onCreateDownloadInfo(QWebEngineDownloadItem *softdownload)
{
    // The profile is shared: only this view's downloads are ours.
    if (softdownload->page() != page())
        return;
    QPointer<QWebEngineDownloadItem> item(softdownload);
    const QUrl source = item->url();
    QString chosen;
    if (runningDownloads.contains(source)) {
        // The engine starts an interrupted download again as a new request: same place, no question.
        chosen = runningDownloads.value(source).path;
        Logger::s_add(QStringLiteral("CloudDisk >> Download restarted: %1").arg(chosen));
    } else {
        const QString suggested = item->downloadDirectory() + QLatin1Char('/') + item->downloadFileName();
        const QString name = item->downloadFileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
        const QString base = dot >= 0 ? suggested.left(suggested.size() - suffix.size() - 1) : suggested;
        const QString filter = suffix.isEmpty() ? QStringLiteral("File(*)") : QStringLiteral("File(*.%1)").arg(suffix);
        // Centred as every other window (the module can count only on what the cloud-disk
        // window itself uses of the program).
        QFileDialog dialog(this, tr("Save as"), base, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        WindowLook::centreWhenShown(&dialog);
        chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        downloadFilePath = chosen;
        if (chosen.isEmpty() || !item)
            return;
        Logger::s_add(QStringLiteral("CloudDisk >> Download path: %1").arg(chosen));
    }
    runningDownloads.insert(source, RunningDownload{item, chosen});
    acceptedDownloads.removeAll(nullptr);
    acceptedDownloads.append(item);
    const QFileInfo target(chosen);
    item->setDownloadDirectory(target.absolutePath());
    item->setDownloadFileName(target.fileName());
    item->accept();
    connect(item, &QWebEngineDownloadItem::downloadProgress, this,
            [](qint64 received, qint64 total) { qDebug() << "CloudDisk download" << received << "/" << total; });
    // An interrupted download may stay resumable and never report finished: it ends here as well.
    auto end = [this, item, source, chosen] {
        if (!item || runningDownloads.value(source).item != item)
            return; // ended already, or started again as another item
        const QWebEngineDownloadItem::DownloadState state = item->state();
        if (state != QWebEngineDownloadItem::DownloadCompleted && state != QWebEngineDownloadItem::DownloadCancelled &&
            state != QWebEngineDownloadItem::DownloadInterrupted)
            return;
        runningDownloads.remove(source);
        const bool completed = state == QWebEngineDownloadItem::DownloadCompleted;
        if (!completed)
            Logger::s_add(
                QStringLiteral("CloudDisk >> Download failed: %1 (%2)").arg(chosen, item->interruptReasonString()));
        showDownloadTip(chosen, completed);
        // Ended, the item goes while the engine runs (the profile would keep it to its own end).
        item->deleteLater();
    };
    connect(item, &QWebEngineDownloadItem::finished, this, end);
    connect(item, &QWebEngineDownloadItem::stateChanged, this, end);
}

void WebView::showDownloadTip(const QString &path, bool completed)
{
    auto *tip = new QWidget(nullptr, Qt::FramelessWindowHint);
    tip->setObjectName(QStringLiteral("downloadTip"));
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setStyleSheet(QStringLiteral("background-color:#000000;"));
    tip->setWindowOpacity(0.4);
    tip->setFixedSize(580, 70);
    auto *label = new QLabel(tip);
    label->setObjectName(QStringLiteral("downloadTipText"));
    label->setFixedSize(580, 70);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font: 18px \"Microsoft YaHei\"; color:#56AEFF;"));
    label->setText(path + (completed ? tr(" is download successed") : tr(" download failed")));
    // The middle of the screen, not the corner a bare X server gives a window nobody placed.
    tip->move(ScreenGeometry::centredOnScreen(tip->size()));
    tip->show();
    QTimer::singleShot(5000, tip, &QWidget::close);
}

void WebView::getUserInfo(QString wxid)
{
    auto *request = new NetworkManager;
    request->setProperty("unionid", wxid);
    connect(request, &NetworkManager::requestFinished, this, &WebView::onGetUserInfoRequestFinished);
    connect(request, &NetworkManager::requestFinished, request, &QObject::deleteLater);
    request->doRequest(NetworkManager::GetUserInfo, QVariantMap{{QStringLiteral("unionid"), wxid}});
}

void WebView::onGetUserInfoRequestFinished(int code, QString msg, QVariant data)
{
    Q_UNUSED(code);
    Q_UNUSED(msg);
    // An answer for a login that has ended since (logout, another user) is not shown.
    if (sender() && sender()->property("unionid").toString() != LoginUser::getUserLoginWXId())
        return;
    const QJsonObject info = data.toJsonObject();
    const QString nickName = info.value(QStringLiteral("nickname")).toString();
    const QString headImgUrl = info.value(QStringLiteral("headimgurl")).toString();
    if (nickName.isEmpty() || headImgUrl.isEmpty()) {
        // What is missing, never what the answer holds.
        QStringList missing;
        if (nickName.isEmpty())
            missing << QStringLiteral("nickname");
        if (headImgUrl.isEmpty())
            missing << QStringLiteral("head image address");
        Logger::s_add(
            QStringLiteral("GetUserInfoRequestFinished: answer without %1").arg(missing.join(QStringLiteral(" and "))));
        return;
    }
    emit sig_loginUserInformation(nickName, headImgUrl);
}

// The module's entry point: the cloud-disk window makes its page through it.
extern "C" Q_DECL_EXPORT QWidget *brasko_createWebView(QWidget *parent)
{
    return new WebView(parent);
}
