#include "Globals.h"

#include "AppFolder.h"
#include "AppResources.h"
#include "AutoStartEntry.h"
#include "CaptureDeviceList.h"
#include "CrashDumpHandler.h"
#include "DetachedThreads.h"
#include "ExitWatch.h"
#include "FileTrust.h"
#include "ItemGeometry.h"
#include "Logger.h"
#include "LoginUser.h"
#include "NetworkAccess.h"
#include "OssClient.h"
#include "PageUploadThread.h"
#include "PenIcons.h"
#include "PixmapTools.h"
#include "ScreenGeometry.h"
#include "Settings.h"
#include "UploadRecordThread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QTranslator>

QNetworkAccessManager *&Globals::networkAccessManager = NetworkAccess::networkAccessManager;
QTranslator *Globals::appTranslator = nullptr;
QTranslator *Globals::qtTranslator = nullptr;
QTranslator *Globals::qtBaseTranslator = nullptr;
int Globals::currentLanguage = 0;
UploadRecordThread *Globals::uploadRecordThread = nullptr;
PageUploadThread *Globals::pageUploadThread = nullptr;
QString &Globals::userLoginWXId = LoginUser::userLoginWXId;

QString latestVersionRemark;

namespace {
// How long the program's end waits for the downloads left to end on their own.
const int kBackgroundEndMs = 10000;
} // namespace

void Globals::initResources()
{
    // Once: the start takes them up before the rest of the globals.
    static bool done = false;
    if (done)
        return;
    done = true;
    AppResources::initResources();
}

long Globals::topLevelExceptionFilter(int signalNumber, void *signalInfo, void *context)
{
    CrashDumpHandler::writeDump(signalNumber, signalInfo, context);
    CrashDumpHandler::writeLogLine(signalNumber);
    return 1;
}

void Globals::watchProgramEnd()
{
    CrashDumpHandler::install(appDir().filePath(QStringLiteral("dump")), &Globals::topLevelExceptionFilter);
    CrashDumpHandler::setLogDir(appDir().filePath(QStringLiteral("logs")));
    ExitWatch::install([](int status) {
        Logger::s_add(QStringLiteral("Program ended unexpectedly with exit status %1, not through the quit sequence")
                          .arg(status));
    });
}

void Globals::initGlobals()
{
    initResources();
    networkAccessManager = new QNetworkAccessManager();
    makeTranslators();
    uploadRecordThread = new UploadRecordThread();
    pageUploadThread = new PageUploadThread();
}

bool Globals::endBackgroundWork()
{
    OssClient::setTransfersStopped(true);
    int running = 0;
    for (QueueThread *t : std::initializer_list<QueueThread *>{pageUploadThread, uploadRecordThread}) {
        if (!t)
            continue;
        running += t->isRunning();
        t->stop();
    }
    delete pageUploadThread;
    pageUploadThread = nullptr;
    delete uploadRecordThread;
    uploadRecordThread = nullptr;
    if (running)
        Logger::s_add(QStringLiteral("quit: the uploads ended, what waits in their queues goes up at the next start"));
    // The transfers of the device's files end as the storage's did; then only files' last
    // steps are left.
    DetachedThreads::setEnding(true);
    if (DetachedThreads::waitAll(kBackgroundEndMs))
        return true;
    Logger::s_add(QStringLiteral("quit: %1 downloads still running after %2 s, the program ends without them")
                      .arg(DetachedThreads::running())
                      .arg(kBackgroundEndMs / 1000));
    return false;
}

QDir Globals::appDir()
{
    return AppFolder::appDir();
}

QString Globals::deviceId()
{
    return AppFolder::deviceId();
}

QString Globals::readOrCreateDeviceId()
{
    return AppFolder::readOrCreateDeviceId();
}

QString Globals::getUserLoginWXId()
{
    return LoginUser::getUserLoginWXId();
}
void Globals::setUserLoginWXId(const QString &id)
{
    LoginUser::setUserLoginWXId(id);
}

void Globals::loadLanguage(bool remember)
{
    const int a = Settings().appLanguage();
    if (a == QLocale::Chinese || (a == 0 && QLocale::system().language() == QLocale::Chinese))
        loadChinese(remember);
    else
        loadEnglish(remember);
}

void Globals::makeTranslators()
{
    if (appTranslator)
        return;
    appTranslator = new QTranslator();
    qtTranslator = new QTranslator();
    qtBaseTranslator = new QTranslator();
}

static void loadTranslators(int language, const QString &app, const QString &qtBase, const QString &qt, bool remember)
{
    Globals::currentLanguage = language;
    // Dates, day names and the choosers Qt makes follow the program's language.
    QLocale::setDefault(QLocale(QLocale::Language(language)));
    if (remember)
        Settings().setAppLanguage(language);
    if (!Globals::appTranslator)
        return;
    Globals::appTranslator->load(app);
    Globals::qtBaseTranslator->load(qtBase);
    Globals::qtTranslator->load(qt);
    // Installed once each, whatever language came before.
    for (QTranslator *t : {Globals::appTranslator, Globals::qtTranslator, Globals::qtBaseTranslator}) {
        QCoreApplication::removeTranslator(t);
        QCoreApplication::installTranslator(t);
    }
}

void Globals::loadChinese(bool remember)
{
    loadTranslators(QLocale::Chinese, QStringLiteral(":/resources/languages/bk_CN.qm"),
                    QStringLiteral(":/resources/languages/qtbase_zh_CN.qm"),
                    QStringLiteral(":/resources/languages/qt_zh_CN.qm"), remember);
}

void Globals::loadEnglish(bool remember)
{
    loadTranslators(QLocale::English, QStringLiteral(":/resources/languages/bk_EN.qm"),
                    QStringLiteral(":/resources/languages/qtbase_en.qm"),
                    QStringLiteral(":/resources/languages/qt_en.qm"), remember);
}

void Globals::syncAutoStart()
{
    const QVariant v = Settings().isAppSelfStarting();
    setAutoStart(v.isNull() ? true : v.toBool());
}

void Globals::setAutoStart(bool on)
{
    Settings().setAppSelfStarting(on);
    const QString name = QCoreApplication::applicationName();
    WriteFailure failure;
    if (on && !AutoStartEntry::write(name, autoStartCommand(), &failure))
        Logger::s_add(QStringLiteral("autostart entry %1 not written: %2")
                          .arg(AutoStartEntry::path(name), failure.isFailure()
                                                               ? failure.logText()
                                                               : QStringLiteral("its command cannot be written")));
    else if (!on)
        AutoStartEntry::remove(name);
}

bool Globals::isTrustedStarter(const QString &path, QString *why)
{
    QString reason;
    const QFileInfo file(path);
    if (FileTrust::examine(path, FileTrust::RefuseLinks, &reason) != FileTrust::Regular) {
        // (examine said why)
    } else if (!file.isExecutable()) {
        reason = QStringLiteral("it does not run");
    } else if (FileTrust::onlyRootMayChange(path, &reason)) {
        return true;
    } else if (file.ownerId() != FileTrust::userId()) {
        reason = QStringLiteral("it is not this user's");
    } else if (file.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
        reason = QStringLiteral("others may change it");
    } else if (!FileTrust::isOwnPrivateFolder(file.absolutePath())) {
        reason = QStringLiteral("others may change its folder");
    } else {
        return true;
    }
    if (why)
        *why = reason;
    return false;
}

QStringList Globals::autoStartCommand()
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString starter = QCoreApplication::applicationDirPath() + QStringLiteral("/brasko-start.sh");
    QString why;
    if (!QFileInfo::exists(starter) || !isTrustedStarter(starter, &why)) {
        if (!why.isEmpty())
            Logger::s_add(QStringLiteral("autostart runs the program itself: %1 is not used (%2)").arg(starter, why));
        return {program};
    }
    QStringList command{starter};
    const QString appFolder = appDir().absolutePath();
    if (QFileInfo(appFolder).canonicalFilePath() != QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath())
        command << QStringLiteral("--app-dir") << appFolder;
    return command;
}

bool Globals::getAppSelfStarting()
{
    return Settings().isAppSelfStarting().toBool();
}

bool Globals::getAppStudents()
{
    const QVariant v = Settings().isAppStudents();
    return v.isNull() ? true : v.toBool();
}

void Globals::storeAppStudents(bool on)
{
    Settings().setAppStudents(on);
}
bool Globals::getAppTraining()
{
    return Settings().isAppTraining();
}
void Globals::storeAppTraining(bool on)
{
    Settings().setAppTraining(on);
}
QString Globals::getTrainingIP()
{
    return Settings().trainingIP();
}

bool Globals::isValidIPv4(const QString &text)
{
    return Settings::isValidIPv4(text);
}

bool Globals::storeTrainingIP(const QString &ip)
{
    return Settings().storeTrainingIP(ip);
}

QRect Globals::primaryScreenGeometry()
{
    return ScreenGeometry::primaryScreenGeometry();
}

QRect Globals::primaryScreenAvailableGeometry()
{
    return ScreenGeometry::primaryScreenAvailableGeometry();
}

void Globals::setScreenGeometryOverride(const QRect &geometry)
{
    ScreenGeometry::setScreenGeometryOverride(geometry);
}

bool Globals::hasScreenCaptureRecorder()
{
    for (const CaptureDevice &d : CaptureDeviceList::devices()) {
        if (d.description.contains(QLatin1String("screen-capture-recorder"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool Globals::hasRealCamera()
{
    for (const CaptureDevice &d : CaptureDeviceList::devices()) {
        if (!d.description.contains(QLatin1String("screen"), Qt::CaseInsensitive) &&
            !d.description.contains(QLatin1String("virtual"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

double Globals::vectorAngle(const QPointF &p1, const QPointF &p2)
{
    return ItemGeometry::vectorAngle(p1, p2);
}

QImage Globals::penIconImage(const QPen &pen, bool withWidth, bool whiteDisc)
{
    return PenIcons::penIconImage(pen, withWidth, whiteDisc);
}

QIcon Globals::penColorIcon(const QPen &pen)
{
    return PenIcons::penColorIcon(pen);
}
QIcon Globals::penIcon(const QPen &pen)
{
    return PenIcons::penIcon(pen);
}
QIcon Globals::penWidthIcon(const QPen &pen)
{
    return PenIcons::penWidthIcon(pen);
}

void Globals::roundHeadPixmap(const QPixmap &picture, const QSize &size, QPixmap *out)
{
    PixmapTools::roundHeadPixmap(picture, size, out);
}

void Globals::roundedBorderPixmap(const QPixmap &picture, QPixmap *out)
{
    PixmapTools::roundedBorderPixmap(picture, out);
}

QPixmap Globals::fillTransparentPixels(const QString &imageFile, const QColor &colour)
{
    return PixmapTools::fillTransparentPixels(imageFile, colour);
}

void Globals::downloadPixmap(const QString &url, QPixmap *out, int timeoutMs)
{
    PixmapTools::downloadPixmap(url, out, timeoutMs);
}
