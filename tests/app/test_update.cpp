#include "AppResources.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "DetachedThreads.h"
#include "DownloadUpdaterThread.h"
#include "Globals.h"
#include "MainWidget.h"
#include "NetworkAccess.h"
#include "ProgramEventLoop.h"
#include "Settings.h"
#include "SharpLineItem.h"
#include "SingleInstanceApplication.h"
#include "StartBar.h"
#include "TestSupport.h"
#include "UpdateFileSet.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <atomic>

// The update check against the local web service and the updater download
// against the local object storage, with the signature check before IsUpdater.
class TestUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void versionTable_data();
    void versionTable();
    void answer_data();
    void answer();
    void checkAtStartDownloadsSignedUpdater();
    void download_data();
    void download();
    void downloadWaitsForCloudTransferMutex();
    void replacementFailingHalfWayKeepsPreviousSet_data();
    void replacementFailingHalfWayKeepsPreviousSet();
    void interruptedReplacementIsUndone();
    void packageCueWhileDownloading_data();
    void packageCueWhileDownloading();
    void restartRunsTheQuitSequence();

private:
    bool openssl(const QStringList &args);
    void putObject(const QString &key, const QByteArray &data);
    void removeObject(const QString &key);
    void publishUpdate(const QByteArray &program, bool validSignature);
    void writeFile(const QString &name, const QByteArray &data);
    QByteArray read(const QString &name) const;
    QString newLogText() const;
    // Runs one download thread to its end; returns what downloadSuccess said (-1: nothing).
    int runDownload(bool restart = false);

    TestAppDir *m_app = nullptr;
    QTemporaryDir m_store;
    QTemporaryDir m_keys;
    LocalServerProcess m_storage;
    LocalServerProcess m_web;
    qint64 m_logStart = 0;
};

bool TestUpdate::openssl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

void TestUpdate::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); // the log echo
    m_app = new TestAppDir;
    NetworkAccess::networkAccessManager = new QNetworkAccessManager(this);
    QVERIFY2(m_storage.start(QStringLiteral("object-storage"), {"--root", m_store.path()}),
             qPrintable(m_storage.output()));
    QVERIFY2(m_web.start(QStringLiteral("web-service"), {"--latest-version", "V4.4.6", "--remark", "Faster pens"}),
             qPrintable(m_web.output()));
    QSettings ini(m_app->filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), m_web.baseUrl());
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), m_storage.baseUrl());
    ini.sync();
    const QString key = m_keys.filePath(QStringLiteral("updater.key"));
    QVERIFY(openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key}));
    QVERIFY(openssl({"pkey", "-in", key, "-pubout", "-out", m_app->filePath(QStringLiteral("updater_public.pem"))}));
    QVERIFY(openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                     m_keys.filePath(QStringLiteral("other.key"))}));
}

void TestUpdate::cleanupTestCase()
{
    m_storage.stop();
    m_web.stop();
    delete m_app;
}

void TestUpdate::init()
{
    QVERIFY(m_web.reset());
    QVERIFY(m_storage.reset());
    Settings().setUpdater(false);
    Settings().setUpdaterDialog(false);
    latestVersionRemark.clear();
    for (const char *name : {"BKUpdater.exe", "BKUpdater.exe.sig", "temp.zip"})
        QFile::remove(m_app->filePath(QLatin1String(name)));
    QDir(m_app->filePath(QStringLiteral("updater-previous"))).removeRecursively();
    UpdateFileSet::setFileMover(nullptr);
    m_logStart = appLog(m_app->path()).size();
}

void TestUpdate::putObject(const QString &key, const QByteArray &data)
{
    const QString path = QDir(m_store.path()).filePath(QStringLiteral("brasko/") + key);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

void TestUpdate::removeObject(const QString &key)
{
    QFile::remove(QDir(m_store.path()).filePath(QStringLiteral("brasko/") + key));
}

void TestUpdate::publishUpdate(const QByteArray &program, bool validSignature)
{
    putObject(QStringLiteral("upgradePackage/BKUpdater.exe"), program);
    putObject(QStringLiteral("upgradePackage/upgradePatch.zip"), "PK new package " + program);
    const QString programFile = m_keys.filePath(QStringLiteral("program"));
    const QString sigFile = m_keys.filePath(QStringLiteral("program.sig"));
    QFile f(programFile);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(program);
    f.close();
    const QString key = m_keys.filePath(validSignature ? QStringLiteral("updater.key") : QStringLiteral("other.key"));
    QVERIFY(openssl({"dgst", "-sha256", "-sign", key, "-out", sigFile, programFile}));
    QFile sig(sigFile);
    QVERIFY(sig.open(QIODevice::ReadOnly));
    putObject(QStringLiteral("upgradePackage/BKUpdater.exe.sig"), sig.readAll());
}

void TestUpdate::writeFile(const QString &name, const QByteArray &data)
{
    QFile f(m_app->filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray TestUpdate::read(const QString &name) const
{
    QFile f(m_app->filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString TestUpdate::newLogText() const
{
    return QString::fromLocal8Bit(appLog(m_app->path()).mid(int(m_logStart)));
}

int TestUpdate::runDownload(bool restart)
{
    std::atomic<int> result{-1};
    QPointer<DownloadUpdaterThread> thread = new DownloadUpdaterThread(nullptr);
    thread->restartAfterDownload = restart;
    connect(
        thread, &DownloadUpdaterThread::downloadSuccess, this, [&result](bool b) { result = b ? 1 : 0; },
        Qt::DirectConnection);
    thread->start(QThread::InheritPriority);
    waitUntil([&] { return thread.isNull(); }, 20000); // it frees itself after run()
    return result;
}

void TestUpdate::versionTable_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("newer");
    QTest::newRow("newer last part") << "V4.4.6" << true;
    QTest::newRow("equal") << "V4.4.5" << false;
    QTest::newRow("older last part") << "V4.4.4" << false;
    QTest::newRow("older major") << "V3.9.9" << false;
    QTest::newRow("numeric, not textual") << "V4.10.0" << true;
    QTest::newRow("more parts") << "V4.4.5.1" << false;
    QTest::newRow("fewer parts, though higher") << "V5.0" << false;
    QTest::newRow("no letter: first part empty") << "4.4.6" << false;
    QTest::newRow("letter part counts 0") << "V4.4.x" << false;
    QTest::newRow("newer before a non-number") << "V4.5.x" << true;
    QTest::newRow("empty") << "" << false;
}

void TestUpdate::versionTable()
{
    QFETCH(QString, remote);
    QFETCH(bool, newer);
    QCOMPARE(QStringLiteral(APP_VERSION), QStringLiteral("V4.4.5"));
    QCOMPARE(SingleInstanceApplication::isNewerVersion(remote, QStringLiteral(APP_VERSION)), newer);
}

void TestUpdate::answer_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("downloads");
    QTest::newRow("failed request: nothing") << -1 << "V4.4.6"
                                             << "" << false;
    QTest::newRow("service error: nothing") << 2 << "V4.4.6"
                                            << "" << false;
    QTest::newRow("same version: remark only") << 0 << "V4.4.5"
                                               << "Same" << false;
    QTest::newRow("newer: remark, log line, download") << 0 << "V4.4.6"
                                                       << "New pens" << true;
}

void TestUpdate::answer()
{
    QFETCH(int, code);
    QFETCH(QString, version);
    QFETCH(QString, remark);
    QFETCH(bool, downloads);
    latestVersionRemark = QStringLiteral("before");
    auto *app = static_cast<SingleInstanceApplication *>(QCoreApplication::instance());
    app->onGetLatestVersion(code, QStringLiteral("msg"),
                            QVariant(QJsonObject{{"version_number", version}, {"remark", remark}}));
    QCOMPARE(latestVersionRemark, code == 0 ? remark : QStringLiteral("before"));
    if (downloads) {
        QVERIFY(newLogText().contains(QStringLiteral("New version found.localver:V4.4.5, latestver:V4.4.6")));
        // Nothing is published: the thread ends with the error line.
        QVERIFY(waitUntil([&] { return newLogText().contains(QStringLiteral("download updater error.")); },
                          kWorkTimeoutMs));
    } else {
        QTest::qWait(200);
        QCOMPARE(newLogText(), QString());
    }
}

void TestUpdate::checkAtStartDownloadsSignedUpdater()
{
    publishUpdate("#!/bin/sh\necho updater 1\n", true);
    // The package is slow to come: the download runs a while, and the program's end would wait for it.
    QVERIFY(m_storage.setFault(
        QJsonObject{{"mode", "delay"}, {"delayMs", 1500}, {"path", "/brasko/upgradePackage/upgradePatch.zip"}}));
    auto *app = static_cast<SingleInstanceApplication *>(QCoreApplication::instance());
    app->checkForUpdate();
    QVERIFY(waitUntil([] { return DetachedThreads::running() == 1; }, kWorkTimeoutMs));
    QVERIFY(
        waitUntil([&] { return newLogText().contains(QStringLiteral("download updater success.")); }, kWorkTimeoutMs));
    QVERIFY(DetachedThreads::waitAll(kWorkTimeoutMs));
    const QJsonArray log = m_web.requestLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).toObject().value("path").toString(), QStringLiteral("/brasko/version/getnewversion"));
    QCOMPARE(LocalServerProcess::body(log.at(0).toObject()), QByteArray());
    QCOMPARE(latestVersionRemark, QStringLiteral("Faster pens"));
    QVERIFY(waitUntil([] { return Settings().isUpdater(); }, kWorkTimeoutMs));
    QCOMPARE(read(QStringLiteral("BKUpdater.exe")), QByteArray("#!/bin/sh\necho updater 1\n"));
    QCOMPARE(read(QStringLiteral("temp.zip")), QByteArray("PK new package #!/bin/sh\necho updater 1\n"));
    QVERIFY(QFileInfo(m_app->filePath(QStringLiteral("BKUpdater.exe"))).isExecutable());
}

void TestUpdate::download_data()
{
    QTest::addColumn<bool>("validSignature");
    QTest::addColumn<QString>("missingObject");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("success");
    QTest::newRow("all objects, good signature") << true << "" << false << true;
    QTest::newRow("good signature, restart asked") << true << "" << true << true;
    QTest::newRow("signature by another key") << false << "" << false << false;
    QTest::newRow("package missing") << true << "upgradePackage/upgradePatch.zip" << false << false;
    QTest::newRow("signature missing") << true << "upgradePackage/BKUpdater.exe.sig" << false << false;
    QTest::newRow("program missing") << true << "upgradePackage/BKUpdater.exe" << false << false;
}

void TestUpdate::download()
{
    QFETCH(bool, validSignature);
    QFETCH(QString, missingObject);
    QFETCH(bool, restart);
    QFETCH(bool, success);
    const QByteArray program = "#!/bin/sh\necho updater 2\n";
    publishUpdate(program, validSignature);
    if (!missingObject.isEmpty())
        removeObject(missingObject);
    writeFile(QStringLiteral("BKUpdater.exe"), "previous program");
    writeFile(QStringLiteral("BKUpdater.exe.sig"), "previous signature");
    writeFile(QStringLiteral("temp.zip"), "previous package");
    Settings().setUpdater(!success);

    // The quit asked for by a restart arrives as a queued call to the application:
    // it is caught here, or it would end every later event loop of the test.
    QuitCatcher catcher;
    QCOMPARE(runDownload(restart), success ? 1 : 0);
    // The queued call, if any, is delivered.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(catcher.calls > 0, restart && success);
    QCOMPARE(Settings().isUpdater(), success);
    if (restart && success)
        QVERIFY(DownloadUpdaterThread::restartRequested()); // stays set for the start after the event loop
    if (success) {
        QCOMPARE(read(QStringLiteral("BKUpdater.exe")), program);
        QCOMPARE(read(QStringLiteral("temp.zip")), "PK new package " + program);
        QVERIFY(newLogText().contains(QStringLiteral("download updater success.")));
    } else {
        QCOMPARE(read(QStringLiteral("BKUpdater.exe")), QByteArray("previous program"));
        QCOMPARE(read(QStringLiteral("BKUpdater.exe.sig")), QByteArray("previous signature"));
        QCOMPARE(read(QStringLiteral("temp.zip")), QByteArray("previous package"));
        QVERIFY(newLogText().contains(QStringLiteral("download updater error.")));
    }
    QVERIFY(!QFileInfo::exists(m_app->filePath(QStringLiteral("updater-download"))));
}

void TestUpdate::downloadWaitsForCloudTransferMutex()
{
    publishUpdate("#!/bin/sh\n", true);
    cloudTransferMutex.lock();
    QPointer<DownloadUpdaterThread> thread = new DownloadUpdaterThread(nullptr);
    thread->start(QThread::InheritPriority);
    QTest::qWait(400);
    const int requestsWhileHeld = m_storage.requestLog().size();
    cloudTransferMutex.unlock();
    QVERIFY(waitUntil([&] { return thread.isNull(); }, kWorkTimeoutMs));
    QCOMPARE(requestsWhileHeld, 0);
    QCOMPARE(m_storage.requestLog().size(), 3);
}

// A move that fails at any step of the replacement leaves the previous set whole.
void TestUpdate::replacementFailingHalfWayKeepsPreviousSet_data()
{
    QTest::addColumn<int>("failingMove");
    const char *steps[] = {"package set aside", "signature set aside", "program set aside",
                           "package moved in",  "signature moved in",  "program moved in"};
    for (int i = 0; i < 6; ++i)
        QTest::newRow(steps[i]) << i + 1;
}

void TestUpdate::replacementFailingHalfWayKeepsPreviousSet()
{
    QFETCH(int, failingMove);
    publishUpdate("#!/bin/sh\necho updater 3\n", true);
    writeFile(QStringLiteral("BKUpdater.exe"), "previous program");
    writeFile(QStringLiteral("BKUpdater.exe.sig"), "previous signature");
    writeFile(QStringLiteral("temp.zip"), "previous package");
    int moves = 0;
    UpdateFileSet::setFileMover([&moves, failingMove](const QString &from, const QString &to) {
        return ++moves != failingMove && QFile::rename(from, to);
    });
    QCOMPARE(runDownload(false), 0);
    QVERIFY(moves >= failingMove);
    QCOMPARE(read(QStringLiteral("BKUpdater.exe")), QByteArray("previous program"));
    QCOMPARE(read(QStringLiteral("BKUpdater.exe.sig")), QByteArray("previous signature"));
    QCOMPARE(read(QStringLiteral("temp.zip")), QByteArray("previous package"));
    QVERIFY(!Settings().isUpdater());
    QVERIFY(newLogText().contains(QStringLiteral("download updater error.")));
    QVERIFY(!QFileInfo::exists(m_app->filePath(QStringLiteral("updater-download"))));
    QVERIFY(!QFileInfo::exists(m_app->filePath(QStringLiteral("updater-previous"))));
}

// A replacement cut short (the program ended between the moves) is undone by the next download.
void TestUpdate::interruptedReplacementIsUndone()
{
    QVERIFY(QDir(m_app->path()).mkpath(QStringLiteral("updater-previous")));
    writeFile(QStringLiteral("updater-previous/BKUpdater.exe"), "previous program");
    writeFile(QStringLiteral("updater-previous/BKUpdater.exe.sig"), "previous signature");
    writeFile(QStringLiteral("updater-previous/temp.zip"), "previous package");
    writeFile(QStringLiteral("temp.zip"), "half of a new set");
    publishUpdate("#!/bin/sh\n", true);
    removeObject(QStringLiteral("upgradePackage/upgradePatch.zip"));
    QCOMPARE(runDownload(false), 0);
    QCOMPARE(read(QStringLiteral("BKUpdater.exe")), QByteArray("previous program"));
    QCOMPARE(read(QStringLiteral("BKUpdater.exe.sig")), QByteArray("previous signature"));
    QCOMPARE(read(QStringLiteral("temp.zip")), QByteArray("previous package"));
    QVERIFY(!QFileInfo::exists(m_app->filePath(QStringLiteral("updater-previous"))));
}

// "temp.zip" tells the about dialog a download is on its way: it is there while the set
// downloads, and a failed first download leaves none behind.
void TestUpdate::packageCueWhileDownloading_data()
{
    QTest::addColumn<bool>("complete");
    QTest::newRow("download succeeds") << true;
    QTest::newRow("package missing") << false;
}

void TestUpdate::packageCueWhileDownloading()
{
    QFETCH(bool, complete);
    const QByteArray program = "#!/bin/sh\necho updater 4\n";
    publishUpdate(program, true);
    if (!complete)
        removeObject(QStringLiteral("upgradePackage/upgradePatch.zip"));
    QVERIFY(m_storage.setFault(QJsonObject{{"mode", "delay"}, {"delayMs", 600}, {"count", 1}}));
    QPointer<DownloadUpdaterThread> thread = new DownloadUpdaterThread(nullptr);
    thread->start(QThread::InheritPriority);
    QVERIFY(waitUntil([&] { return QFileInfo::exists(m_app->filePath(QStringLiteral("temp.zip"))); }, kWorkTimeoutMs));
    QVERIFY(!thread.isNull());
    QVERIFY(waitUntil([&] { return thread.isNull(); }, kWorkTimeoutMs));
    QCOMPARE(Settings().isUpdater(), complete);
    if (complete)
        QCOMPARE(read(QStringLiteral("temp.zip")), "PK new package " + program);
    else
        QVERIFY(!QFileInfo::exists(m_app->filePath(QStringLiteral("temp.zip"))));
}

// "Check Update" with a restart quits as the menu does: the page on the board is saved and the
// windows close before the event loop ends, half a second after the download.
void TestUpdate::restartRunsTheQuitSequence()
{
    AppResources::initResources();
    publishUpdate("#!/bin/sh\necho updater 5\n", true);
    MainWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main, kWorkTimeoutMs));
    BoardScene *page = main.boardView->boardScene();
    auto *line = new SharpLineItem();
    line->setPen(QPen(Qt::white, 4));
    line->setPoints({QPointF(200, 200), QPointF(900, 600), QPointF(1500, 300)});
    page->addItem(line);
    page->setModified(true);
    const QString stateFile = page->stateFilePath();
    QVERIFY(!QFileInfo::exists(stateFile));

    QPointer<DownloadUpdaterThread> thread;
    QTimer::singleShot(0, this, [&thread] {
        thread = new DownloadUpdaterThread(nullptr);
        thread->restartAfterDownload = true;
        thread->start(QThread::InheritPriority);
    });
    // The program's own event loop, as after start-up: the restart ends it.
    QVERIFY(runProgramEventLoop(30000));
    QVERIFY(DownloadUpdaterThread::restartRequested());
    QVERIFY(Settings().isUpdater());
    QVERIFY(BoardScene::waitForSaves(20000));
    QVERIFY2(QFileInfo::exists(stateFile), qPrintable(stateFile));
    QVERIFY(!page->isModified());
    QVERIFY(!main.isVisible());
    QVERIFY(!main.startBar->isVisible());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SingleInstanceApplication app(argc, argv);
    TestUpdate test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_update.moc"
