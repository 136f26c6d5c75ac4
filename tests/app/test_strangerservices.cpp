// Services on this machine held by another account: at every door through which the program
// sends (the web service's requests, as the update check makes them; the storage's uploads and
// downloads, as a take and the updater's download go; the device's files; its streams) nothing
// reaches the stranger's server, the door fails as when the service is away, what was to be
// sent is still there, and the refusal is reported. The user is told once for each service,
// in his language.
#include "ApiOssCppServer.h"
#include "BothLanguages.h"
#include "FileFetch.h"
#include "LocalServiceCheck.h"
#include "Logger.h"
#include "NetworkAccess.h"
#include "NetworkManager.h"
#include "OtherUser.h"
#include "RefusedServiceNotice.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "VlcInstance.h"
#include "VlcMedia.h"
#include "VlcMediaPlayer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

namespace {
const char *const kKeyId = "BRASKOSTRANGER01";
const char *const kSecret = "StrangerSecretStrangerSecret01";

// The arguments that run program as the other account (through setpriv).
QStringList asOtherUser(const QString &program)
{
    return {QStringLiteral("--reuid=%1").arg(OtherUser::uid()), QStringLiteral("--regid=%1").arg(OtherUser::gid()),
            QStringLiteral("--clear-groups"), QStringLiteral("--"), binDir() + QLatin1Char('/') + program};
}
} // namespace

class TestStrangerServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nothingReachesTheStranger_data();
    void nothingReachesTheStranger();
    void toldOnceForEachService();

private:
    std::unique_ptr<TestAppDir> m_dir;
    QTemporaryDir m_his;
    LocalServerProcess m_web;     // his web service (also standing in for the device's files)
    LocalServerProcess m_storage; // his storage, which knows the key of the deployment
    QStringList m_reported;
};

void TestStrangerServices::initTestCase()
{
    QString why;
    if (!OtherUser::available(&why))
        QFAIL(qPrintable(why));
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    for (const QString &folder : {QStringLiteral("web"), QStringLiteral("storage")})
        QVERIFY(QDir().mkpath(m_his.filePath(folder)));
    QVERIFY(OtherUser::give(m_his.path()));
    QVERIFY(::chmod(QFile::encodeName(m_his.path()).constData(), 0755) == 0);
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    QVERIFY2(m_web.start(setpriv, asOtherUser(QStringLiteral("web-service")) +
                                      QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                  QStringLiteral("--root"), m_his.filePath(QStringLiteral("web"))}),
             qPrintable(m_web.output()));
    // He knows the key of the deployment: only the owner check stands between.
    qputenv("BRASKO_OSS_KEY_SECRET", kSecret);
    QVERIFY2(m_storage.start(setpriv, asOtherUser(QStringLiteral("object-storage")) +
                                          QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                      QStringLiteral("--root"), m_his.filePath(QStringLiteral("storage")),
                                                      QStringLiteral("--key-id"), QLatin1String(kKeyId),
                                                      QStringLiteral("--buckets"), QStringLiteral("brasko,braskosave")}),
             qPrintable(m_storage.output()));
    qunsetenv("BRASKO_OSS_KEY_SECRET");
}

void TestStrangerServices::init()
{
    m_dir = std::make_unique<TestAppDir>();
    QVERIFY(writeServiceDeployment(m_dir->path(), m_storage.baseUrl(), QLatin1String(kKeyId),
                                    QLatin1String(kSecret), m_web.baseUrl()));
    QVERIFY(m_web.reset());
    QVERIFY(m_storage.reset());
    m_reported.clear();
    LocalServiceCheck::setRefusalListener(
        [this](const QString &service, const QString &why) { m_reported << service + QStringLiteral(": ") + why; });
}

void TestStrangerServices::cleanup()
{
    LocalServiceCheck::setRefusalListener(nullptr);
    m_dir.reset();
}

void TestStrangerServices::nothingReachesTheStranger_data()
{
    QTest::addColumn<QString>("door");
    QTest::newRow("web service: the update check") << "update check";
    QTest::newRow("storage: a take's upload") << "upload";
    QTest::newRow("storage: the updater's download") << "download";
    QTest::newRow("device: a file") << "file";
    QTest::newRow("device: a stream over RTSP") << "rtsp";
    QTest::newRow("device: a file played over HTTP") << "http media";
}

void TestStrangerServices::nothingReachesTheStranger()
{
    QFETCH(QString, door);
    const LocalServerProcess &stranger = door == QLatin1String("upload") || door == QLatin1String("download")
                                             ? m_storage
                                             : m_web;
    const QString take = m_dir->filePath(QStringLiteral("take.mp4"));
    QVERIFY(writeFile(take, QByteArray(37012, 'v')));
    if (door == QLatin1String("update check")) {
        NetworkManager manager;
        QSignalSpy finished(&manager, &NetworkManager::requestFinished);
        manager.getLatestVersion(QVariantMap());
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(0).toInt(), -1);
    } else if (door == QLatin1String("upload")) {
        ApiOssCppServer oss;
        QVERIFY(!oss.UpLoadFileToOSS(take, QStringLiteral("Record/P-1/take.mp4"), QStringLiteral("brasko")));
        QVERIFY2(appLog(m_dir->path()).contains("message : not sent: a program of another account"),
                 appLog(m_dir->path()).constData());
    } else if (door == QLatin1String("download")) {
        ApiOssCppServer oss;
        QVERIFY(!oss.GetObjectToFile(take, QStringLiteral("upgradePackage/BKUpdater.exe")));
    } else if (door == QLatin1String("file")) {
        const int fd = ::open(QFile::encodeName(m_dir->filePath(QStringLiteral("fetched.mp4"))).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        FileFetch fetch(m_web.baseUrl() + QStringLiteral("/rec/take.mp4"), fd, -1, 10000);
        ::close(fd);
        QSignalSpy finished(&fetch, &FileFetch::finished);
        fetch.start();
        QVERIFY(finished.wait(30000));
        const auto result = finished.first().at(0).value<FileFetch::Result>();
        QCOMPARE(result.failure, FileFetch::Network);
        QVERIFY2(result.detail.startsWith(QStringLiteral("not sent: a program of another account")),
                 qPrintable(result.detail));
    } else {
        VlcInstance instance(QStringList{QStringLiteral("--no-audio")});
        const QString url = door == QLatin1String("rtsp") ? QStringLiteral("rtsp://%1:%2/film")
                                                              .arg(m_web.host())
                                                              .arg(m_web.port())
                                                        : m_web.baseUrl() + QStringLiteral("/rec/take.mp4");
        VlcMediaPlayer player(&instance);
        VlcMedia media(url, &instance);
        player.open(&media);
        QVERIFY(waitUntil([&] { return player.state() == Vlc::Error; }, 30000));
        QVERIFY2(player.errorText().contains(QStringLiteral("not opened: a program of another account")),
                 qPrintable(player.errorText()));
        player.stop();
    }
    // Nothing reached him; the take is still there, whole; the refusal names his service.
    QCOMPARE(stranger.requestLog(), QJsonArray());
    QCOMPARE(readFile(take).size(), 37012);
    QVERIFY(!m_reported.isEmpty());
    const QString service = QStringLiteral("%1:%2").arg(stranger.host()).arg(stranger.port());
    QVERIFY2(m_reported.first().startsWith(service + QStringLiteral(": a program of another account (uid %1)")
                                                         .arg(OtherUser::uid())),
             qPrintable(m_reported.join(QLatin1Char('\n'))));
}

// Refusals of one service come again and again (each request): the user is told once, in a
// box in his language, and once more for another service; the log says so once each.
void TestStrangerServices::toldOnceForEachService()
{
    RefusedServiceNotice::install();
    QVERIFY(BothLanguages::run([&](const QString &language) {
        const QString first = QStringLiteral("127.0.0.1:%1").arg(language == QLatin1String("zh") ? 18001 : 18002);
        const QString second = QStringLiteral("127.0.0.1:%1").arg(language == QLatin1String("zh") ? 18003 : 18004);
        // Every box that comes is read (title, message), kept as a picture and closed with its button.
        QList<QStringList> boxes;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            auto text = [box](const char *name) {
                const auto *label = box->findChild<QLabel *>(QLatin1String(name));
                return label ? label->text().remove(QLatin1Char('\n')) : QString();
            };
            boxes << QStringList{text("label_title"), text("label_info")};
            if (boxes.size() == 1)
                keepScreenshot(box, QStringLiteral("refused_service_") + language);
            if (auto *ok = box->findChild<QAbstractButton *>(QStringLiteral("btn_ok")))
                ok->click();
            else
                box->close();
        });
        closer.start();
        const QString why = QStringLiteral("a program of another account (uid 65534) listens");
        for (int i = 0; i < 3; ++i)
            LocalServiceCheck::report(first, why);
        LocalServiceCheck::report(second, why);
        LocalServiceCheck::report(first, why);
        // Told on the GUI thread in their order: once a call queued after them ran, they did.
        bool passed = false;
        QMetaObject::invokeMethod(
            qApp, [&passed] { passed = true; }, Qt::QueuedConnection);
        QVERIFY(waitUntil([&] { return passed; }, 60000));
        // One box for each service (the later may stand above the earlier).
        QStringList named;
        for (const QStringList &box : qAsConst(boxes)) {
            QCOMPARE(box.at(0), language == QLatin1String("zh") ? QStringLiteral("信息") : QStringLiteral("Information"));
            QVERIFY2(language == QLatin1String("zh") ? box.at(1).contains(QStringLiteral("没有"))
                                                     : box.at(1).contains(QStringLiteral("sent nothing")),
                     qPrintable(box.at(1)));
            named << (box.at(1).contains(first) ? first : box.at(1).contains(second) ? second : box.at(1));
        }
        named.sort();
        QCOMPARE(named, (QStringList{first, second}));
        const QByteArray log = appLog(m_dir->path());
        QCOMPARE(log.count(QStringLiteral("Local service %1 not used").arg(first).toUtf8()), 1);
        QCOMPARE(log.count(QStringLiteral("Local service %1 not used").arg(second).toUtf8()), 1);
    }));
}

QTEST_MAIN(TestStrangerServices)
#include "test_strangerservices.moc"
