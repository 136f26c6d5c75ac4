#include "Deployment.h"
#include "Globals.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void freshFolderDefaults();
    void playDelayWritesBack();
    void valuesRoundTrip();
    void badConfigGivesDefaults_data();
    void badConfigGivesDefaults();
    void badDeploymentGivesDefaults_data();
    void badDeploymentGivesDefaults();
    void deploymentValuesUsed();
    void trainingIP_data();
    void trainingIP();
    void vectorAngle_data();
    void vectorAngle();
};

void TestSettings::freshFolderDefaults()
{
    TestAppDir dir;
    Settings::initDefaults();
    Settings s;
    QCOMPARE(s.saveFileDirPath(), dir.path());
    QCOMPARE(s.appLanguage(), 0);
    QVERIFY(s.trainingIP().isEmpty());
    QVERIFY(s.insertPixmapLastOpenedDir().isEmpty());
    QVERIFY(!s.isAppTraining());
    QVERIFY(!s.isUpdater());
    QVERIFY(!s.isUpdaterDialog());
    QVERIFY(s.isAppSelfStarting().isNull());
    QVERIFY(s.isAppStudents().isNull());
    QVERIFY(Globals::getAppStudents());
    QVERIFY(!Globals::getAppTraining());
    QVERIFY(!Globals::getAppSelfStarting());
    QVERIFY(Globals::getTrainingIP().isEmpty());

    // A folder chosen later is kept by the next start.
    s.setSaveFileDirPath(QStringLiteral("/elsewhere"));
    s.sync();
    Settings::initDefaults();
    QCOMPARE(Settings().saveFileDirPath(), QStringLiteral("/elsewhere"));
}

void TestSettings::playDelayWritesBack()
{
    TestAppDir dir;
    QCOMPARE(Settings().playDelay(QStringLiteral("300")), QStringLiteral("300"));
    const QByteArray ini = readFile(dir.filePath(QStringLiteral("config.ini")));
    QVERIFY2(ini.contains("[Options]") && ini.contains("PlayDelay=300"), ini.constData());
    QCOMPARE(Settings().playDelay(QStringLiteral("500")), QStringLiteral("300"));
}

void TestSettings::valuesRoundTrip()
{
    TestAppDir dir;
    {
        Settings s;
        s.setAppLanguage(31);
        s.setUpdater(true);
        s.setAppSelfStarting(false);
        s.setInsertPixmapLastOpenedDir(QStringLiteral("/pictures"));
    }
    Globals::storeAppStudents(false);
    Globals::storeAppTraining(true);
    Settings s;
    QCOMPARE(s.appLanguage(), 31);
    QVERIFY(s.isUpdater());
    QVERIFY(!s.isAppSelfStarting().isNull());
    QVERIFY(!Globals::getAppSelfStarting());
    QCOMPARE(s.insertPixmapLastOpenedDir(), QStringLiteral("/pictures"));
    QVERIFY(!Globals::getAppStudents());
    QVERIFY(Globals::getAppTraining());
    // Qt's text forms: "true"/"false" for booleans, a number for integers.
    const QByteArray ini = readFile(dir.filePath(QStringLiteral("config.ini")));
    QVERIFY(ini.contains("AppLanguage=31") && ini.contains("IsUpdater=true") && ini.contains("IsAppStudents=false"));
}

void TestSettings::badConfigGivesDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QByteArray garbage;
    for (int i = 0; i < 3000; ++i)
        garbage.append(char((i * 37 + 11) % 256));
    QTest::newRow("binary garbage") << garbage << "file"
                                    << "damaged";
    QTest::newRow("zero bytes") << QByteArray(512, '\0') << "file"
                                << "damaged";
    QTest::newRow("malformed") << QByteArray("[Options\n\"\\\n=x\n[[[") << "file"
                               << "malformed";
    QTest::newRow("a folder") << QByteArray() << "folder"
                              << "not a regular file (a folder)";
    QTest::newRow("a FIFO") << QByteArray() << "fifo"
                            << "not a regular file (a FIFO)";
}

void TestSettings::badConfigGivesDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    TestAppDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const std::unique_ptr<FifoTrap> fifo = placeAt(path, kind, content);
    QVERIFY(QFileInfo::exists(path) && (kind != QLatin1String("fifo") || fifo));

    Settings::initDefaults();
    Settings s;
    QCOMPARE(s.appLanguage(), 0);
    QVERIFY(!s.isUpdater());
    QVERIFY(!s.isAppTraining());
    QVERIFY(s.trainingIP().isEmpty());
    QVERIFY(Globals::getAppStudents());
    QCOMPARE(s.playDelay(QStringLiteral("300")), QStringLiteral("300"));
    const QByteArray log = appLog(dir.path());
    QVERIFY2(log.contains(QStringLiteral("%1 is %2; default settings are used").arg(path, problem).toLocal8Bit()),
             log.constData());
    QCOMPARE(log.count('\n'), 1);
    // Nothing waited for a writer of the FIFO, nor wrote the settings over it.
    if (fifo) {
        QVERIFY(!fifo->released());
        QVERIFY(QFileInfo::exists(path) && !QFileInfo(path).isFile());
    }
}

void TestSettings::badDeploymentGivesDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("secret");
    QByteArray garbage;
    for (int i = 0; i < 3000; ++i)
        garbage.append(char((i * 53 + 7) % 256));
    QTest::newRow("binary garbage") << garbage << "file"
                                    << "%1 is damaged; default deployment settings are used"
                                    << "";
    QTest::newRow("a folder") << QByteArray() << "folder"
                              << "%1 is not a regular file (a folder); default deployment settings are used"
                              << "";
    QTest::newRow("a FIFO") << QByteArray() << "fifo"
                            << "%1 is not a regular file (a FIFO); default deployment settings are used"
                            << "";
    QTest::newRow("unusable url")
        << QByteArray("[Deployment]\nWebServiceBaseUrl=ftp://example\nOssAccessKeySecret=\"abc def\"\n") << "file"
        << "%1 holds an unusable WebServiceBaseUrl; the default is used"
        << "abc def";
    QTest::newRow("unusable secret")
        << QByteArray("[Deployment]\nOssAccessKeySecret=\"s3cr3t value\"\nWebServiceBaseUrl=not a url\n") << "file"
        << "%1 holds an unusable OssAccessKeySecret; the default is used"
        << "s3cr3t";
}

void TestSettings::badDeploymentGivesDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(QString, logLine);
    QFETCH(QString, secret);
    TestAppDir dir;
    const QString path = dir.filePath(QStringLiteral("deployment.ini"));
    const std::unique_ptr<FifoTrap> fifo = placeAt(path, kind, content);
    QVERIFY(QFileInfo::exists(path) && (kind != QLatin1String("fifo") || fifo));

    for (int i = 0; i < 3; ++i) {
        QCOMPARE(Deployment::webServiceBaseUrl(), Deployment::defaultValue(QStringLiteral("WebServiceBaseUrl")));
        QCOMPARE(Deployment::ossAccessKeySecret(), Deployment::defaultValue(QStringLiteral("OssAccessKeySecret")));
    }
    QCOMPARE(Deployment::uploadBucketPublicUrl(), Deployment::defaultValue(QStringLiteral("UploadBucketPublicUrl")));
    const QByteArray log = appLog(dir.path());
    QVERIFY2(log.contains(logLine.arg(path).toLocal8Bit()), log.constData());
    // Said once, however often the value is read.
    QCOMPARE(log.count(logLine.arg(path).toLocal8Bit()), 1);
    if (!secret.isEmpty())
        QVERIFY(!log.contains(secret.toLocal8Bit()));
    if (fifo)
        QVERIFY(!fifo->released());
}

void TestSettings::deploymentValuesUsed()
{
    TestAppDir dir;
    QVERIFY(
        writeFile(dir.filePath(QStringLiteral("deployment.ini")),
                  "[Deployment]\nWebServiceBaseUrl=http://127.0.0.2:8123/\nOssAccessKeyId=ABCDEFGHIJKLMNOP\n"
                  "UploadBucketPublicUrl=http://127.0.0.3:9000/braskosave\nUpdaterPublicKey=keys/updater key.pem\n"));
    QCOMPARE(Deployment::webServiceBaseUrl(), QStringLiteral("http://127.0.0.2:8123"));
    QCOMPARE(Deployment::ossAccessKeyId(), QStringLiteral("ABCDEFGHIJKLMNOP"));
    QCOMPARE(Deployment::uploadBucketPublicUrl(), QStringLiteral("http://127.0.0.3:9000/braskosave/"));
    QCOMPARE(Deployment::updaterPublicKeyPath(), QDir(dir.path()).filePath(QStringLiteral("keys/updater key.pem")));
    QCOMPARE(Deployment::ossEndpoint(), Deployment::defaultValue(QStringLiteral("OssEndpoint")));
    QVERIFY(appLog(dir.path()).isEmpty());
}

void TestSettings::trainingIP_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "192.168.1.10"
                           << "192.168.1.10";
    QTest::newRow("blanks trimmed") << " 10.0.0.1 "
                                    << "10.0.0.1";
    QTest::newRow("zeros") << "0.0.0.0"
                           << "0.0.0.0";
    QTest::newRow("over 255") << "256.1.1.1"
                              << "";
    QTest::newRow("three parts") << "1.2.3"
                                 << "";
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "";
    QTest::newRow("leading zero") << "01.2.3.4"
                                  << "";
    QTest::newRow("hex") << "0x7f.0.0.1"
                         << "";
    QTest::newRow("letters") << "a.b.c.d"
                             << "";
    QTest::newRow("path") << "1.2.3.4/../x"
                          << "";
    QTest::newRow("empty part") << "1..3.4"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSettings::trainingIP()
{
    QFETCH(QString, input);
    QFETCH(QString, stored);
    TestAppDir dir;
    QCOMPARE(Globals::storeTrainingIP(input), !stored.isEmpty());
    QCOMPARE(Globals::getTrainingIP(), stored);
    // A refused address leaves the stored one alone.
    QVERIFY(Globals::storeTrainingIP(QStringLiteral("127.0.0.42")));
    Globals::storeTrainingIP(input);
    QCOMPARE(Globals::getTrainingIP(), stored.isEmpty() ? QStringLiteral("127.0.0.42") : stored);
}

void TestSettings::vectorAngle_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("angle");
    QTest::newRow("up-right") << QPointF(10, -10) << 45.0;
    QTest::newRow("down-right") << QPointF(10, 10) << 135.0;
    QTest::newRow("down-left") << QPointF(-10, 10) << 225.0;
    QTest::newRow("up-left") << QPointF(-10, -10) << 315.0;
    QTest::newRow("down") << QPointF(0, 10) << 180.0;
    QTest::newRow("up") << QPointF(0, -10) << 0.0;
    QTest::newRow("right") << QPointF(10, 0) << 90.0;
    QTest::newRow("left") << QPointF(-10, 0) << 270.0;
    QTest::newRow("none") << QPointF(0, 0) << 0.0;
    QTest::newRow("steep up-right") << QPointF(1, -10) << 5.710593137499643;
}

void TestSettings::vectorAngle()
{
    QFETCH(QPointF, to);
    QFETCH(double, angle);
    QCOMPARE(Globals::vectorAngle(QPointF(0, 0), to), angle);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
