#include "AboutDialog.h"

#include "Deployment.h"
#include "DownloadUpdaterThread.h"
#include "Globals.h"
#include "Logger.h"
#include "NetworkManager.h"
#include "SingleInstanceApplication.h"
#include "WindowLook.h"

#include "ui_AboutDialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOption>
#include <QUrl>

namespace {
const char *const kActiveStyle =
    "background:rgba(50,150,250,1);border-radius:5px;font-size:26px;font-family:Microsoft YaHei;font-weight:400;"
    "color:rgba(255,255,255,1);line-height:37px;";
const char *const kInactiveStyle =
    "background:rgba(214,214,214,1);border-radius:5px;font-size:26px;font-family:Microsoft YaHei;font-weight:400;"
    "color:rgba(255,255,255,1);line-height:37px;";

// The dialog's texts belong to its form's translation context.
QString text(const char *source)
{
    return QCoreApplication::translate("AboutWidget", source);
}

// The product web site: "ProductWebsiteUrl" of the deployment, else the maker's web service.
QString productWebsite()
{
    const QString site = Deployment::value(QStringLiteral("ProductWebsiteUrl"));
    return site.isEmpty() ? Deployment::webServiceBaseUrl() : site;
}

QString websiteLink()
{
    const QString site = productWebsite();
    QString shown = site;
    shown.remove(QRegularExpression(QStringLiteral("^https?://")));
    while (shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    return QStringLiteral("<a href=\"%1\" style=\"color:#3296FA;text-decoration:none;\">%2</a>")
        .arg(site.toHtmlEscaped(), shown.toHtmlEscaped());
}

int versionPartCount(const QString &version)
{
    return version.mid(1).split(QLatin1Char('.')).size();
}
} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    WindowLook::setTranslucent(this);
    init();
    connect(ui->toolButtonCheckUpdate, &QToolButton::clicked, this, &AboutDialog::onStartUpdate);
    connect(ui->toolButton, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &QWidget::close);
    ui->pushButtonClose->hide();
    // Placed here: a dialog's own placement leaves room for a frame it does not have.
    WindowLook::centreOnScreen(this);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::retranslateUI() {}

void AboutDialog::init()
{
    ui->labelSoftNameAndVersion->setText(text("Brasko") + QStringLiteral(" BK-") + QStringLiteral(APP_VERSION));
    ui->labelCompanyWebsite->setTextFormat(Qt::RichText);
    ui->labelCompanyWebsite->setOpenExternalLinks(true);
    ui->labelCompanyWebsite->setText(websiteLink());
    ui->toolButtonCheckUpdate->setStyleSheet(QLatin1String(kInactiveStyle));
    ui->toolButtonCheckUpdate->setEnabled(false);
    ui->toolButtonCheckUpdate->setText(text("Check Update"));
    ui->labelRedPoint->hide();
    ui->labelTip->setText(text("Upgraded to the latest version"));
    ui->labelTip->show();
}

void AboutDialog::checkUpdateState()
{
    if (QFileInfo::exists(Globals::appDir().path() + QStringLiteral("/") + QStringLiteral("temp.zip"))) {
        isDownloading = true;
        showDownloading();
        return;
    }
    isDownloading = false;
    // It lives until its reply came (also when the dialog is gone first), then frees itself.
    auto *manager = new NetworkManager(nullptr);
    connect(manager, &NetworkManager::requestFinished, this, &AboutDialog::onGetLatestVersion);
    connect(manager, &NetworkManager::requestFinished, manager, &QObject::deleteLater);
    manager->getLatestVersion(QVariantMap());
}

void AboutDialog::onGetLatestVersion(int code, QString msg, QVariant data)
{
    Q_UNUSED(msg)
    if (code != 0)
        return;
    const QString latest = data.toJsonObject().value(QStringLiteral("version_number")).toString();
    const QString local = QStringLiteral(APP_VERSION);
    if (versionPartCount(latest) != versionPartCount(local))
        return;
    if (!SingleInstanceApplication::isNewerVersion(latest, local)) {
        init();
        repaint();
        return;
    }
    Logger::s_add(QStringLiteral("New version found.localver:%1, latestver:%2").arg(local, latest));
    ui->labelTip->hide();
    ui->labelRedPoint->show();
    ui->toolButtonCheckUpdate->setStyleSheet(QLatin1String(kActiveStyle));
    ui->toolButtonCheckUpdate->setEnabled(true);
    ui->toolButtonCheckUpdate->setText(text("Check Update"));
    repaint();
}

void AboutDialog::onStartUpdate()
{
    if (isDownloading) {
        close();
        return;
    }
    auto *thread = new DownloadUpdaterThread(nullptr);
    thread->restartAfterDownload = true;
    thread->begin();
    isDownloading = true;
    showDownloading();
}

void AboutDialog::showDownloading()
{
    ui->toolButtonCheckUpdate->setStyleSheet(QLatin1String(kActiveStyle));
    ui->toolButtonCheckUpdate->setEnabled(true);
    ui->toolButtonCheckUpdate->setText(text("Sure"));
    ui->labelRedPoint->hide();
    ui->labelTip->setText(text("Downloading update package..."));
    ui->labelTip->show();
    repaint();
}

void AboutDialog::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        isPressed = true;
        lastGlobalPos = e->globalPos();
    }
    QDialog::mousePressEvent(e);
}

void AboutDialog::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        isPressed = false;
    QDialog::mouseReleaseEvent(e);
}

void AboutDialog::mouseMoveEvent(QMouseEvent *e)
{
    if (isPressed) {
        const QPoint n = pos() + (e->globalPos() - lastGlobalPos);
        if (Globals::primaryScreenAvailableGeometry().contains(QRect(n, size())))
            move(n);
        lastGlobalPos = e->globalPos();
    }
    QDialog::mouseMoveEvent(e);
}

void AboutDialog::paintEvent(QPaintEvent *e)
{
    Q_UNUSED(e)
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}
