#include "AutoStartEntry.h"
#include "CaptureDeviceList.h"
#include "Globals.h"
#include "Settings.h"
#include "SingleInstanceApplication.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QRegularExpression kDeviceId(QStringLiteral("^P-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// Child mode: several threads ask for the device id at the same moment.
int printDeviceIds(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<QThread *> threads;
    QStringList ids;
    QMutex mutex;
    for (int i = 0; i < 8; ++i) {
        threads << QThread::create([&] {
            const QString id = Globals::deviceId();
            QMutexLocker lock(&mutex);
            ids << id;
        });
    }
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    std::printf("%s\n", qPrintable(ids.join(QLatin1Char('\n'))));
    return 0;
}

QImage pixelsOf(const QIcon &icon)
{
    return icon.pixmap(51, 51).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels of the middle of an icon that are close to a colour.
int countNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                qAbs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    }
    return n;
}
} // namespace

// Answers "GET /ok.png" with a picture, "/garbage" with text, "/missing" with 404, "/hang" never.
class PictureServer : public QTcpServer
{
public:
    PictureServer()
    {
        QImage image(7, 5, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30));
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_large = largePng();
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        });
        listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    void answer(QTcpSocket *s)
    {
        const QByteArray request = s->peek(4096);
        if (!request.contains("\r\n\r\n"))
            return;
        s->readAll();
        const QByteArray path = request.split(' ').value(1);
        if (path == "/hang")
            return;
        QByteArray status = "200 OK", body = "not a picture";
        if (path == "/ok.png")
            body = m_png;
        else if (path == "/large.png")
            body = m_large;
        else if (path == "/missing")
            status = "404 Not Found";
        s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    // A sound picture of 3000 x 3000 (34 MiB decoded, 30 KB sent): more than a head image.
    static QByteArray largePng()
    {
        QImage image(3000, 3000, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
    QByteArray m_png;
    QByteArray m_large;
};

class TestGlobals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void deviceIdCreatedOnceAndStable();
    void deviceIdLowerCaseRecord();
    void language_data();
    void language();
    void languageSwitchReachesWindows();
    void autoStart();
    void trustedStarter_data();
    void trustedStarter();
    void quoteExec_data();
    void quoteExec();
    void cameraChecks_data();
    void cameraChecks();
    void penIcons();
    void roundedBorderPixmap();
    void roundHeadPixmap();
    void fillTransparentPixels();
    void downloadPixmap_data();
    void downloadPixmap();

private:
    QStringList runDeviceIdChild(const QString &configHome);
};

void TestGlobals::initTestCase()
{
    Globals::initGlobals();
}

QStringList TestGlobals::runDeviceIdChild(const QString &configHome)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-device-ids")});
    if (!p.waitForFinished(20000))
        return QStringList();
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestGlobals::deviceIdCreatedOnceAndStable()
{
    TestAppDir dir;
    const QString config = dir.filePath(QStringLiteral("xdg-config"));
    const QStringList first = runDeviceIdChild(config);
    QCOMPARE(first.size(), 8);
    QVERIFY2(kDeviceId.match(first.first()).hasMatch(), qPrintable(first.first()));
    QCOMPARE(first.first().size(), 38);
    for (const QString &id : first)
        QCOMPARE(id, first.first());

    // The record holds the upper-case hex digits of the UTF-8 bytes of "P-" and the
    // lower-case UUID; the id in use is that text in upper case.
    QSettings record(config + QStringLiteral("/vnor/vnor_brsk.conf"), QSettings::IniFormat);
    const QByteArray stored = record.value(QStringLiteral("install/install_uuid")).toByteArray();
    QCOMPARE(stored, stored.toUpper());
    QCOMPARE(QString::fromUtf8(QByteArray::fromHex(stored)), QStringLiteral("P-") + first.first().mid(2).toLower());

    // A later run reads the same id.
    const QStringList second = runDeviceIdChild(config);
    QCOMPARE(second.value(0), first.first());
}

void TestGlobals::deviceIdLowerCaseRecord()
{
    TestAppDir dir;
    const QString config = dir.filePath(QStringLiteral("xdg-config"));
    const QString id = QStringLiteral("P-1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    QDir().mkpath(config + QStringLiteral("/vnor"));
    QFile f(config + QStringLiteral("/vnor/vnor_brsk.conf"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[install]\ninstall_uuid=@ByteArray(" + id.toLower().toUtf8().toHex() + ")\n");
    f.close();
    const QStringList ids = runDeviceIdChild(config);
    QCOMPARE(ids.value(0), id);
}

void TestGlobals::language_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("loaded");
    const int system = QLocale::system().language() == QLocale::Chinese ? 25 : 31;
    QTest::newRow("english") << QVariant(31) << 31;
    QTest::newRow("chinese") << QVariant(25) << 25;
    QTest::newRow("other value") << QVariant(7) << 31;
    QTest::newRow("system") << QVariant(0) << system;
    QTest::newRow("absent") << QVariant() << system;
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << system;
}

void TestGlobals::language()
{
    QFETCH(QVariant, stored);
    QFETCH(int, loaded);
    TestAppDir dir;
    if (stored.isValid())
        Settings().setOptionValue(QStringLiteral("AppLanguage"), stored);
    Globals::loadLanguage();
    QCOMPARE(Globals::currentLanguage, loaded);
    QCOMPARE(Settings().appLanguage(), loaded);
}

void TestGlobals::languageSwitchReachesWindows()
{
    TestAppDir dir;
    auto *app = qobject_cast<SingleInstanceApplication *>(qApp);
    QVERIFY(app);
    QWidget window;
    int changes = 0;
    connect(app, &SingleInstanceApplication::languageChanged, &window, [&] {
        ++changes;
        window.setWindowTitle(QObject::tr("Brasko"));
    });
    Globals::loadChinese();
    QVERIFY(changes > 0);
    QCOMPARE(window.windowTitle(), QString::fromUtf8("Brasko 教学"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString::fromUtf8("Brasko 教学"));
    QCOMPARE(Settings().appLanguage(), 25);
    changes = 0;
    Globals::loadEnglish();
    QVERIFY(changes > 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Brasko"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Brasko"));
    QCOMPARE(Globals::currentLanguage, 31);
}

void TestGlobals::autoStart()
{
    TestAppDir dir;
    const QString name = QCoreApplication::applicationName();
    const QString entry = dir.filePath(QStringLiteral("xdg-config/autostart/%1.desktop").arg(name));
    QCOMPARE(AutoStartEntry::path(name), entry);

    // Switching off with no entry only stores the switch.
    Globals::setAutoStart(false);
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!Settings().isAppSelfStarting().isNull());
    QVERIFY(!Globals::getAppSelfStarting());

    // Absent switch at start counts as on: stored and the entry made.
    Settings().remove(QStringLiteral("Options/IsAppSelfStarting"));
    Globals::syncAutoStart();
    QVERIFY(Globals::getAppSelfStarting());
    QFile f(entry);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    QVERIFY2(text.startsWith(QLatin1String("[Desktop Entry]\n")), qPrintable(text));
    // This build puts the starter beside the program: the log-in runs it, on this folder.
    QVERIFY2(text.contains(QStringLiteral("\nExec=\"%1/brasko-start.sh\" \"--app-dir\" \"%2\"\n")
                               .arg(QCoreApplication::applicationDirPath(), dir.path())),
             qPrintable(text));
    QVERIFY(text.contains(QLatin1String("\nType=Application\n")));

    Globals::setAutoStart(false);
    QVERIFY(!QFile::exists(entry));
    Globals::syncAutoStart(); // stored false stays false
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!Globals::getAppSelfStarting());

    // An entry that cannot be written (a file where its folder goes) is logged with its cause.
    const QString folder = QFileInfo(entry).path();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(writeFile(folder, "not a folder"));
    Globals::setAutoStart(true);
    QVERIFY(!QFile::exists(entry));
    const QString line = QStringLiteral("autostart entry %1 not written: write failed: ").arg(entry);
    QVERIFY2(appLog(dir.path()).contains(line.toUtf8()), qPrintable(line));
    QVERIFY(QFile::remove(folder));
    Globals::setAutoStart(false);
}

void TestGlobals::trustedStarter_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("his, runs, nobody else may change it or its folder") << "plain" << true;
    QTest::newRow("others may change it") << "group writable" << false;
    QTest::newRow("it does not run") << "not executable" << false;
    QTest::newRow("a link to such a file") << "link" << false;
    QTest::newRow("another account's") << "other owner" << false;
    QTest::newRow("its folder is open to all") << "open folder" << false;
    QTest::newRow("missing") << "missing" << false;
}

// The log-in runs the starter beside the program only when nobody but the user (or root) can
// have changed it: anything else in its place runs the program itself.
void TestGlobals::trustedStarter()
{
    QFETCH(QString, kind);
    QFETCH(bool, trusted);
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), kind == QLatin1String("open folder") ? 0777 : 0755) ==
            0);
    const QString real = dir.filePath(QStringLiteral("real.sh"));
    const QString starter = dir.filePath(QStringLiteral("brasko-start.sh"));
    QVERIFY(writeFile(real, "#!/bin/sh\n"));
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0755) == 0);
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(real, starter));
    else if (kind != QLatin1String("missing"))
        QVERIFY(QFile::copy(real, starter));
    const QByteArray path = QFile::encodeName(starter);
    if (kind == QLatin1String("group writable"))
        QVERIFY(::chmod(path.constData(), 0775) == 0);
    else if (kind == QLatin1String("not executable"))
        QVERIFY(::chmod(path.constData(), 0644) == 0);
    else if (kind == QLatin1String("other owner"))
        QVERIFY(::chown(path.constData(), geteuid() == 65534 ? 0 : 65534, 65534) == 0);
    else if (kind != QLatin1String("link") && kind != QLatin1String("missing"))
        QVERIFY(::chmod(path.constData(), 0755) == 0);
    QString why;
    QCOMPARE(Globals::isTrustedStarter(starter, &why), trusted);
    QCOMPARE(why.isEmpty(), trusted);
}

void TestGlobals::quoteExec_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/brasko/Brasko"
                           << "\"/opt/brasko/Brasko\"";
    QTest::newRow("blank") << "/home/a b/Brasko"
                           << "\"/home/a b/Brasko\"";
    // The quoting escapes (\" \$ \` \\) are written again as a string value: each \ doubles.
    QTest::newRow("quote and dollar") << "/x/\"$HOME\"/B"
                                      << R"("/x/\\"\\$HOME\\"/B")";
    QTest::newRow("backtick and backslash") << "/x/`id`\\B"
                                            << R"("/x/\\`id\\`\\\\B")";
    QTest::newRow("percent") << "/x/100%/B"
                             << "\"/x/100%%/B\"";
    QTest::newRow("line break and tab") << "/x/a\nb\tc"
                                        << R"("/x/a\nb\tc")";
    QTest::newRow("control character") << "/x/a\x01"
                                          "b"
                                       << QString();
}

void TestGlobals::quoteExec()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(AutoStartEntry::quoteExec(path), exec);
}

void TestGlobals::cameraChecks_data()
{
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<bool>("realCamera");
    QTest::addColumn<bool>("screenRecorder");
    QTest::newRow("none") << QStringList() << false << false;
    QTest::newRow("virtual") << QStringList{"USB Virtual Camera"} << false << false;
    QTest::newRow("screen") << QStringList{"Screen Capture"} << false << false;
    QTest::newRow("recorder") << QStringList{"screen-capture-recorder"} << false << true;
    QTest::newRow("recorder upper case") << QStringList{"SCREEN-CAPTURE-RECORDER"} << false << true;
    QTest::newRow("webcam") << QStringList{"HD Webcam C920"} << true << false;
    QTest::newRow("mixed") << QStringList{"Virtual Cam", "Integrated Camera", "screen-capture-recorder"} << true
                           << true;
}

void TestGlobals::cameraChecks()
{
    QFETCH(QStringList, descriptions);
    QFETCH(bool, realCamera);
    QFETCH(bool, screenRecorder);
    QList<CaptureDevice> devices;
    for (const QString &d : descriptions) {
        CaptureDevice device;
        device.description = d;
        devices << device;
    }
    CaptureDeviceList::setOverride(devices);
    QCOMPARE(Globals::hasRealCamera(), realCamera);
    QCOMPARE(Globals::hasScreenCaptureRecorder(), screenRecorder);
    CaptureDeviceList::clearOverride();
}

void TestGlobals::penIcons()
{
    // The icons' font name stands for the system's CJK face.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Microsoft YaHei"))).family(), QStringLiteral("WenQuanYi Micro Hei"));

    const QColor ring(0x56, 0xAE, 0xFF);
    const QRect middle(15, 15, 21, 21);
    const QImage pen = pixelsOf(Globals::penIcon(QPen(QColor(255, 0, 0), 8)));
    QCOMPARE(pen.size(), QSize(51, 51));
    QCOMPARE(qAlpha(pen.pixel(0, 0)), 0);
    QCOMPARE(pen.pixelColor(25, 1), ring);
    QCOMPARE(pen.pixelColor(8, 25), QColor(255, 0, 0));
    QVERIFY(countNear(pen, middle, QColor(0, 255, 255), 60) > 5);

    const QImage colour = pixelsOf(Globals::penColorIcon(QPen(QColor(0, 128, 0), 8)));
    QCOMPARE(colour.pixelColor(25, 1), ring);
    QCOMPARE(colour.pixelColor(25, 25), QColor(0, 128, 0));
    QCOMPARE(countNear(colour, middle, QColor(0, 128, 0), 0), middle.width() * middle.height());

    const QImage width = pixelsOf(Globals::penWidthIcon(QPen(QColor(255, 0, 0), 12)));
    QCOMPARE(width.pixelColor(25, 1), ring);
    QCOMPARE(width.pixelColor(8, 25), QColor(Qt::white));
    QVERIFY(countNear(width, middle, QColor(0, 0, 0), 60) > 5);
    QCOMPARE(countNear(width, QRect(0, 0, 51, 51), QColor(255, 0, 0), 60), 0);
}

void TestGlobals::roundedBorderPixmap()
{
    QPixmap picture(110, 110);
    picture.fill(QColor(0, 200, 0));
    QPixmap out;
    Globals::roundedBorderPixmap(picture, &out);
    const QImage image = out.toImage();
    QCOMPARE(image.size(), QSize(110, 110));
    const QColor frame(58, 153, 248), inside(0, 200, 0);
    // Pen 10 on the ellipse at (5, 5) of 100 x 100: the frame spans 0..10 from each edge's middle.
    QCOMPARE(image.pixelColor(55, 2), frame);
    QCOMPARE(image.pixelColor(2, 55), frame);
    QCOMPARE(image.pixelColor(107, 55), frame);
    QCOMPARE(image.pixelColor(55, 107), frame);
    QCOMPARE(image.pixelColor(55, 12), inside);
    QCOMPARE(image.pixelColor(55, 55), inside);
    QCOMPARE(image.pixelColor(0, 0), inside);
    QCOMPARE(picture.toImage().pixelColor(55, 2), inside);
}

void TestGlobals::roundHeadPixmap()
{
    QPixmap picture(40, 20);
    picture.fill(QColor(200, 0, 0));
    QPixmap out;
    Globals::roundHeadPixmap(picture, QSize(80, 80), &out);
    const QImage image = out.toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(80, 80));
    QCOMPARE(image.pixelColor(40, 40), QColor(200, 0, 0));
    QCOMPARE(image.pixelColor(40, 3), QColor(200, 0, 0));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(79, 79)), 0);
    QCOMPARE(qAlpha(image.pixel(5, 5)), 0);
}

void TestGlobals::fillTransparentPixels()
{
    QTemporaryDir dir;
    QImage image(5, 1, QImage::Format_ARGB32);
    const int alphas[] = {0, 1, 128, 254, 255};
    for (int x = 0; x < 5; ++x)
        image.setPixel(x, 0, qRgba(200, 100, 50, alphas[x]));
    const QString file = dir.filePath(QStringLiteral("bg.png"));
    QVERIFY(image.save(file));
    const QImage out =
        Globals::fillTransparentPixels(file, QColor(0, 0, 255)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(out.pixel(0, 0), qRgba(0, 0, 255, 255));
    for (int x = 1; x < 5; ++x)
        QCOMPARE(qAlpha(out.pixel(x, 0)), alphas[x]);
    QCOMPARE(out.pixel(4, 0), qRgba(200, 100, 50, 255));
    QVERIFY(qAbs(qRed(out.pixel(2, 0)) - 200) <= 2);
    QVERIFY(Globals::fillTransparentPixels(dir.filePath(QStringLiteral("none.png")), Qt::blue).isNull());
}

void TestGlobals::downloadPixmap_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("arrives");
    QTest::newRow("picture") << "/ok.png" << true;
    QTest::newRow("not a picture") << "/garbage" << false;
    QTest::newRow("a picture too large for a head image") << "/large.png" << false;
    QTest::newRow("not found") << "/missing" << false;
    QTest::newRow("no answer") << "/hang" << false;
}

void TestGlobals::downloadPixmap()
{
    QFETCH(QString, path);
    QFETCH(bool, arrives);
    PictureServer server;
    QVERIFY(server.isListening());
    QPixmap out(3, 3);
    out.fill(Qt::black);
    QElapsedTimer t;
    t.start();
    Globals::downloadPixmap(server.url(path), &out, 500);
    QVERIFY(t.elapsed() < 3000);
    QCOMPARE(out.size(), arrives ? QSize(7, 5) : QSize(3, 3));
    if (arrives)
        QCOMPARE(out.toImage().pixelColor(3, 2), QColor(10, 200, 30));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--print-device-ids") == 0)
        return printDeviceIds(argc, argv);
    SingleInstanceApplication app(argc, argv);
    TestGlobals test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_globals.moc"
