#include "WebEngineView.h"

#include "BrowserSandbox.h"
#include "Deployment.h"
#include "Globals.h"
#include "Logger.h"
#include "LoginUser.h"
#include "WindowLook.h"

#include "ui_WebEngineView.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLibrary>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyleOption>
#include <QUrl>

namespace {
const char *const kLoggedInStyle = ".WebEngineView{border-image: url(:/resources/images/web_view/webview_bg.png);}";
const char *const kLoggedOutStyle = ".WebEngineView{border-image: url(:/resources/images/web_view/webview_bg1.png);}";
const char *const kModuleName = "brasko_webengine.so";

using CreateWebView = QWidget *(*)(QWidget *parent);

// The page's maker from the module beside the program, loaded at the first call. The module stays
// loaded to the end of the process: the browser engine tears down at exit and needs its code.
CreateWebView webViewMaker()
{
    static const CreateWebView maker = [] {
        if (BrowserSandbox::switchOffForRoot())
            Logger::s_add(QStringLiteral("CloudDisk >> running as root: the browser engine runs without its sandbox"));
        const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kModuleName);
        auto *module = new QLibrary(path); // never deleted: unloading is never wanted
        module->setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
        const auto make = reinterpret_cast<CreateWebView>(module->resolve("brasko_createWebView"));
        if (!make)
            Logger::s_add(
                QStringLiteral("CloudDisk >> the web page module is not available: %1").arg(module->errorString()));
        return make;
    }();
    return maker;
}
} // namespace

WebEngineView::WebEngineView(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WebEngineView)
{
    setWindowFlags(Qt::FramelessWindowHint);
    WindowLook::setTranslucent(this);
    ui->setupUi(this);
    ui->toolButton_cloudDisk->setStyleSheet(
        QStringLiteral("QToolButton{background: transparent; color: rgb(67,67,67); padding-left: 5px;"
                       " font-family: \"Microsoft YaHei\"; font-size: 16px; font-weight: 500;}"
                       "QToolButton:hover{background: rgb(240, 240, 240);}"
                       "QToolButton:checked{background: rgb(229, 229, 229);}"));
    ui->pushButton_signout->setStyleSheet(QStringLiteral(
        "QPushButton{background: rgb(255,255,255); color: rgb(102,102,102); border: 1px solid rgb(223,223,223);"
        " border-radius: 5px; font-family: \"Microsoft YaHei\"; font-size: 14px; padding: 0px;}"
        "QPushButton:hover{background: rgb(240, 240, 240);}"
        "QPushButton:pressed{background: rgb(229, 229, 229);}"));
    ui->label_nickName->setStyleSheet(QStringLiteral(
        "color: rgb(102, 102, 102); font-family: \"Microsoft YaHei\"; font-size: 16px; font-weight: 600;"));
    ui->widget_leftList->setStyleSheet(QStringLiteral("background: rgb(246, 246, 246);"));
    setLoginLayout(false);
    // No place of its own: the middle of the screen, not the corner a bare X server gives it.
    WindowLook::centreOnScreen(this);
}

WebEngineView::~WebEngineView()
{
    // Detached for full screen, the view has no parent. It goes now, not later: a page must
    // not outlive the browser engine, which ends with the application.
    delete view;
    delete ui;
}

void WebEngineView::setLoginSource(int source)
{
    loginSource = source;
}

void WebEngineView::ensureWebView()
{
    if (view)
        return;
    const CreateWebView make = webViewMaker();
    if (!make)
        return;
    view = make(this);
    view->setObjectName(QStringLiteral("widgetWebView"));
    attachView();
    // The page's class is the module's: its signals are found by name.
    connect(view, SIGNAL(sig_handleJsCommond(QString)), this, SLOT(slot_handleJsCommand(QString)));
    connect(view, SIGNAL(sig_loginSuccessed()), this, SLOT(slot_loginSuccessed()));
    connect(view, SIGNAL(sig_loginOut()), this, SLOT(onLoggedOut()));
    connect(view, SIGNAL(sig_loginUserInformation(QString, QString)), this,
            SLOT(slot_loginUserInformation(QString, QString)));
    // A page must not outlive the browser engine, which ends with the application: at the quit
    // it goes, even when this window lives on to the end of the process.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        delete view;
        view = nullptr;
        isFullScreen = false;
    });
    // Detached, the page fills the screen without a frame: Escape brings the window back.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), view);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (isFullScreen)
            slot_handleJsCommand(QStringLiteral("normal"));
    });
}

void WebEngineView::attachView()
{
    // Logged out, the title bar floats over the page and the layout holds the page alone.
    ui->verticalLayout->insertWidget(qMin(1, ui->verticalLayout->count()), view);
    if (ui->verticalLayout->indexOf(ui->widgetTool) < 0)
        ui->widgetTool->raise();
}

void WebEngineView::loadLoginPage()
{
    ensureWebView();
    // The view's url property loads the address.
    if (view)
        view->setProperty("url", QUrl(embeddedLoginUrl()));
}

QString WebEngineView::viewToken() const
{
    QString token;
    if (view)
        QMetaObject::invokeMethod(view, "token", Qt::DirectConnection, Q_RETURN_ARG(QString, token));
    return token;
}

void WebEngineView::showCloudDisk()
{
    if (isFullScreen)
        return;
    const bool fresh = !view;
    if (LoginUser::getUserLoginWXId().isEmpty() || fresh)
        loadLoginPage();
    show();
}

void WebEngineView::retranslateUI()
{
    ui->retranslateUi(this);
}

QString WebEngineView::embeddedLoginUrl()
{
    return Deployment::cloudDiskBaseUrl() + QStringLiteral("/clouddisk/embeddedLogin") +
           QStringLiteral("?v=%1").arg(QStringLiteral(APP_VERSION).mid(1));
}

QString WebEngineView::externalBrowserUrl() const
{
    if (LoginUser::getUserLoginWXId().isEmpty())
        return Deployment::cloudDiskBaseUrl();
    const QString token = viewToken();
    // The token is a query value: every reserved character is percent-encoded.
    return Deployment::cloudDiskBaseUrl() + QStringLiteral("/clouddisk/cloud-disk?t=") +
           QString::fromLatin1(QUrl::toPercentEncoding(token));
}

void WebEngineView::on_toolButton_cloudDisk_clicked()
{
    ui->toolButton_cloudDisk->setChecked(true);
}

void WebEngineView::on_toolButton_close_clicked()
{
    close();
}

void WebEngineView::on_toolButton_externalBrowser_clicked()
{
    QDesktopServices::openUrl(QUrl::fromEncoded(externalBrowserUrl().toLatin1(), QUrl::StrictMode));
}

void WebEngineView::on_pushButton_signout_clicked()
{
    loadLoginPage();
    setLoginLayout(false);
    if (view)
        QMetaObject::invokeMethod(view, "clearToken", Qt::DirectConnection);
    LoginUser::setUserLoginWXId(QString());
    emit sig_loginUserInformation(false, QString(), QPixmap());
}

void WebEngineView::onLoggedOut()
{
    setLoginLayout(false);
    // The start bar shows its login entry again.
    emit sig_loginUserInformation(false, QString(), QPixmap());
}

void WebEngineView::slot_loginUserInformation(QString nickName, QString headImgUrl)
{
    QPixmap picture;
    const QUrl url(headImgUrl);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        Globals::downloadPixmap(headImgUrl, &picture);
    else
        Logger::s_add(QStringLiteral("CloudDisk >> head image address is not http(s), not loaded"));
    QPixmap round;
    Globals::roundHeadPixmap(picture, ui->label_headPortrait->size(), &round);
    ui->label_headPortrait->setPixmap(round);
    ui->label_nickName->setText(nickName);
    QPixmap framed;
    Globals::roundedBorderPixmap(round, &framed);
    emit sig_loginUserInformation(true, nickName, framed);
}

void WebEngineView::slot_handleJsCommand(QString str)
{
    if (!view)
        return;
    if (str == QLatin1String("fullScreen")) {
        if (isFullScreen)
            return;
        ui->verticalLayout->removeWidget(view);
        view->setParent(nullptr);
        view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        // Where no window manager maximizes it, the page takes the screen's free area itself.
        view->setGeometry(Globals::primaryScreenAvailableGeometry());
        view->showMaximized();
        hide();
        isFullScreen = true;
    } else if (str == QLatin1String("normal")) {
        view->showNormal();
        view->setParent(this);
        attachView();
        view->show();
        isFullScreen = false;
        showCloudDisk();
    }
}

void WebEngineView::slot_loginSuccessed()
{
    if (loginSource == 3) {
        close();
        emit sig_loginSuccessedByRecord();
    } else if (loginSource == 2) {
        close();
        emit sig_loginSuccessedByBoard();
    }
    setLoginLayout(true);
}

void WebEngineView::setLoginLayout(bool loggedIn)
{
    const QRect screen = Globals::primaryScreenGeometry();
    setFixedSize(int(screen.width() * 0.6), int(screen.height() * 0.6));
    if (loggedIn) {
        setStyleSheet(QString::fromLatin1(kLoggedInStyle));
        ui->widgetTool->setStyleSheet(QStringLiteral("background: rgb(246, 246, 246);"));
        ui->toolButton_externalBrowser->setIcon(QIcon(QStringLiteral(":/resources/images/web_view/browser.png")));
        ui->toolButton_close->setIcon(QIcon(QStringLiteral(":/resources/images/web_view/close.png")));
        ui->widget_leftList->show();
        ui->horizontalLayout_2->activate();
        ui->pushButton_signout->setGeometry(40, ui->widget_leftList->height() - 40, 88, 26);
        ui->verticalLayout->insertWidget(0, ui->widgetTool);
        if (view && !isFullScreen)
            attachView();
    } else {
        setStyleSheet(QString::fromLatin1(kLoggedOutStyle));
        ui->widgetTool->setStyleSheet(QString());
        ui->toolButton_externalBrowser->setIcon(QIcon(QStringLiteral(":/resources/images/web_view/browser_1.png")));
        ui->toolButton_close->setIcon(QIcon(QStringLiteral(":/resources/images/web_view/close_1.png")));
        ui->widget_leftList->hide();
        ui->verticalLayout->removeWidget(ui->widgetTool);
        ui->widgetTool->setGeometry(30, 20, width() - 40, ui->widgetTool->minimumHeight());
        ui->widgetTool->raise();
        ui->widgetTool->show();
    }
}

void WebEngineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        isDragging = true;
        lastGlobalPosX = event->globalPos().x();
        lastGlobalPosY = event->globalPos().y();
    }
    QWidget::mousePressEvent(event);
}

void WebEngineView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        isDragging = false;
    QWidget::mouseReleaseEvent(event);
}

void WebEngineView::mouseMoveEvent(QMouseEvent *event)
{
    if (isDragging) {
        const QPoint global = event->globalPos();
        const QPoint target = pos() + QPoint(global.x() - lastGlobalPosX, global.y() - lastGlobalPosY);
        if (Globals::primaryScreenAvailableGeometry().contains(QRect(target, size())))
            move(target);
        lastGlobalPosX = global.x();
        lastGlobalPosY = global.y();
    }
    QWidget::mouseMoveEvent(event);
}

void WebEngineView::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
