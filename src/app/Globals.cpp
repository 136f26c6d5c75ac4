#include "Globals.h"

#include "AutoStartEntry.h"
#include "CaptureDeviceList.h"
#include "CrashDumpHandler.h"
#include "ReplyTimeout.h"
#include "Settings.h"
#include "UploadRecordThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <QUuid>
#include <QtMath>

QNetworkAccessManager *Globals::networkAccessManager = nullptr;
QTranslator *Globals::appTranslator = nullptr;
QTranslator *Globals::qtTranslator = nullptr;
QTranslator *Globals::qtBaseTranslator = nullptr;
int Globals::currentLanguage = 0;
UploadRecordThread *Globals::uploadRecordThread = nullptr;
QString Globals::userLoginWXId;

QString latestVersionRemark;
QMutex cloudTransferMutex;
QMutex uploadQueueMutex;

namespace {
QRect s_screenOverride;
QMutex s_deviceIdMutex;
QString s_deviceId;

QRect screenOverride()
{
    if (s_screenOverride.isValid())
        return s_screenOverride;
    // "WxH" from the environment, for whole-program tests.
    const QByteArray env = qgetenv("BRASKO_SCREEN_GEOMETRY");
    const QList<QByteArray> parts = env.split('x');
    if (parts.size() == 2) {
        bool okW = false, okH = false;
        const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
        if (okW && okH && w > 0 && h > 0)
            return QRect(0, 0, w, h);
    }
    return QRect();
}
} // namespace

void Globals::initResources()
{
    Q_INIT_RESOURCE(brasko);
    // The interface font of the pictures and style sheet; the system has its own CJK face.
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
}

long Globals::topLevelExceptionFilter(int signalNumber, void *signalInfo, void *context)
{
    CrashDumpHandler::writeDump(signalNumber, signalInfo, context);
    return 1;
}

void Globals::initGlobals()
{
    initResources();
    networkAccessManager = new QNetworkAccessManager();
    networkAccessManager->setNetworkAccessible(QNetworkAccessManager::Accessible);
    appTranslator = new QTranslator();
    qtTranslator = new QTranslator();
    qtBaseTranslator = new QTranslator();
    uploadRecordThread = new UploadRecordThread();
}

QDir Globals::appDir()
{
    const QString env = QString::fromLocal8Bit(qgetenv("BRASKO_APP_DIR"));
    if (!env.isEmpty()) {
        QDir().mkpath(env);
        return QDir(env);
    }
    const QString programDir = QCoreApplication::applicationDirPath();
    if (!programDir.isEmpty() && QFileInfo(programDir).isWritable())
        return QDir(programDir);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brasko");
    QDir().mkpath(data);
    return QDir(data);
}

QString Globals::deviceId()
{
    return readOrCreateDeviceId();
}

QString Globals::readOrCreateDeviceId()
{
    // Created once under a lock, then cached: the stored id never changes.
    QMutexLocker lock(&s_deviceIdMutex);
    if (!s_deviceId.isEmpty())
        return s_deviceId;
    QSettings record(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("vnor"), QStringLiteral("vnor_brsk"));
    record.beginGroup(QStringLiteral("install"));
    QByteArray stored = record.value(QStringLiteral("install_uuid")).toByteArray();
    QString id = QString::fromUtf8(QByteArray::fromHex(stored).toUpper());
    if (stored.isEmpty() || !id.startsWith(QLatin1String("P-"))) {
        QString text = QUuid::createUuid().toString();
        text.replace(QLatin1String("{"), QString()).replace(QLatin1String("}"), QString());
        text.prepend(QLatin1String("P-"));
        stored = text.toUtf8().toHex().toUpper();
        record.setValue(QStringLiteral("install_uuid"), stored);
        record.sync();
        id = QString::fromUtf8(QByteArray::fromHex(stored).toUpper());
    }
    record.endGroup();
    if (record.status() == QSettings::NoError)
        s_deviceId = id;
    return id;
}

QString Globals::getUserLoginWXId() { return userLoginWXId; }
void Globals::setUserLoginWXId(const QString &id) { userLoginWXId = id; }

void Globals::loadLanguage()
{
    const int a = Settings().appLanguage();
    if (a == QLocale::Chinese)
        loadChinese();
    else if (a != 0)
        loadEnglish();
    else if (QLocale::system().language() == QLocale::Chinese)
        loadChinese();
    else
        loadEnglish();
}

static void loadTranslators(int language, const QString &app, const QString &qtBase, const QString &qt)
{
    Globals::currentLanguage = language;
    Settings().setAppLanguage(language);
    if (!Globals::appTranslator)
        return;
    Globals::appTranslator->load(app);
    Globals::qtBaseTranslator->load(qtBase);
    Globals::qtTranslator->load(qt);
    QCoreApplication::installTranslator(Globals::appTranslator);
    QCoreApplication::installTranslator(Globals::qtTranslator);
    QCoreApplication::installTranslator(Globals::qtBaseTranslator);
}

void Globals::loadChinese()
{
    loadTranslators(QLocale::Chinese, QStringLiteral(":/resources/languages/bk_CN.qm"),
                    QStringLiteral(":/resources/languages/qtbase_zh_CN.qm"),
                    QStringLiteral(":/resources/languages/qt_zh_CN.qm"));
}

void Globals::loadEnglish()
{
    loadTranslators(QLocale::English, QStringLiteral(":/resources/languages/bk_EN.qm"),
                    QStringLiteral(":/resources/languages/qtbase_en.qm"),
                    QStringLiteral(":/resources/languages/qt_en.qm"));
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
    if (on)
        AutoStartEntry::write(name, QCoreApplication::applicationFilePath());
    else
        AutoStartEntry::remove(name);
}

bool Globals::getAppSelfStarting() { return Settings().isAppSelfStarting().toBool(); }

bool Globals::getAppStudents()
{
    const QVariant v = Settings().isAppStudents();
    return v.isNull() ? true : v.toBool();
}

void Globals::storeAppStudents(bool on) { Settings().setAppStudents(on); }
bool Globals::getAppTraining() { return Settings().isAppTraining(); }
void Globals::storeAppTraining(bool on) { Settings().setAppTraining(on); }
QString Globals::getTrainingIP() { return Settings().trainingIP(); }

bool Globals::isValidIPv4(const QString &text)
{
    // Four decimal numbers 0..255 without leading zeros: the form every reader of
    // the address (URLs, stream addresses) takes the same way.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool Globals::storeTrainingIP(const QString &ip)
{
    const QString text = ip.trimmed();
    if (!isValidIPv4(text))
        return false;
    Settings().setTrainingIP(text);
    return true;
}

QRect Globals::primaryScreenGeometry()
{
    const QRect o = screenOverride();
    if (o.isValid())
        return o;
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}

QRect Globals::primaryScreenAvailableGeometry()
{
    const QRect o = screenOverride();
    if (o.isValid())
        return o;
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

void Globals::setScreenGeometryOverride(const QRect &geometry) { s_screenOverride = geometry; }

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
        if (!d.description.contains(QLatin1String("screen"), Qt::CaseInsensitive)
            && !d.description.contains(QLatin1String("virtual"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

double Globals::vectorAngle(const QPointF &p1, const QPointF &p2)
{
    const double dx = p2.x() - p1.x();
    const double dy = p2.y() - p1.y();
    if (dx == 0 && dy == 0)
        return 0;
    if (dx == 0)
        return dy > 0 ? 180 : 0;
    if (dy == 0)
        return dx > 0 ? 90 : 270;
    const double r = std::atan(std::fabs(dx / dy)) * 180 / 3.141592653589793;
    if (dx > 0 && dy < 0)
        return r;
    if (dx > 0 && dy > 0)
        return 180 - r;
    if (dx < 0 && dy > 0)
        return 180 + r;
    return 360 - r;
}

QImage Globals::penIconImage(const QPen &pen, bool withWidth, bool whiteDisc)
{
    QImage image(QStringLiteral(":/resources/images/others/btn_none.png"));
    if (image.isNull())
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(QStringLiteral("#56AEFF")));
    p.drawEllipse(image.rect());
    p.setBrush(whiteDisc ? QColor(Qt::white) : pen.color());
    p.drawEllipse(image.rect().adjusted(3, 3, -3, -3));
    if (withWidth) {
        QFont font = p.font();
        font.setFamily(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(whiteDisc ? 20 : image.width() / 3);
        p.setFont(font);
        const QColor textColour = whiteDisc ? QColor(Qt::black) : QColor::fromRgb((pen.color().rgb() ^ 0xFFFFFF) | 0xFF000000);
        p.setPen(QPen(QBrush(textColour), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawText(image.rect(), Qt::AlignCenter, QString::number(pen.width()));
    }
    p.end();
    return image;
}

QIcon Globals::penColorIcon(const QPen &pen) { return QIcon(QPixmap::fromImage(penIconImage(pen, false, false))); }
QIcon Globals::penIcon(const QPen &pen) { return QIcon(QPixmap::fromImage(penIconImage(pen, true, false))); }
QIcon Globals::penWidthIcon(const QPen &pen) { return QIcon(QPixmap::fromImage(penIconImage(pen, true, true))); }

void Globals::roundHeadPixmap(const QPixmap &picture, const QSize &size, QPixmap *out)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QPixmap mask(QStringLiteral(":/resources/images/web_view/headImage_mask.png"));
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(image.rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawPixmap(0, 0, mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceOut);
    p.drawPixmap(0, 0, picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.end();
    *out = QPixmap::fromImage(image);
}

void Globals::roundedBorderPixmap(const QPixmap &picture, QPixmap *out)
{
    *out = picture.copy();
    const int w = picture.width(), h = picture.height();
    const int pw = w / 11;
    QPainter p(out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(58, 153, 248), pw));
    p.drawRoundedRect(QRectF(pw / 2, pw / 2, w - pw, h - pw), w / 2, h / 2, Qt::AbsoluteSize);
}

QPixmap Globals::fillTransparentPixels(const QString &imageFile, const QColor &colour)
{
    QImage image(imageFile);
    if (image.isNull())
        return QPixmap();
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb fill = colour.rgb() | 0xFF000000;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) == 0)
                image.setPixel(x, y, fill);
        }
    }
    return QPixmap::fromImage(image);
}

void Globals::downloadPixmap(const QString &url, QPixmap *out, int timeoutMs)
{
    QNetworkAccessManager manager;
    manager.setNetworkAccessible(QNetworkAccessManager::Accessible);
    QNetworkRequest request{QUrl(url)};
    if (request.url().scheme() == QLatin1String("https")) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setProtocol(QSsl::TlsV1_2OrLater);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply *reply = manager.get(request);
    ReplyTimeout::watch(reply, timeoutMs);
    QEventLoop loop;
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray data = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    if (!data.isEmpty()) {
        QPixmap p;
        if (p.loadFromData(data))
            *out = p;
    }
}
