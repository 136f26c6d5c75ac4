#include "BraskoProcesses.h"
#include "InstanceChannel.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>
#include <unistd.h>

namespace {
// The ceiling of a wait for what a later start does (it ends, is answered, brings the first
// forward): each wait ends as soon as that happened; a loaded machine only stretches it.
const int kSecondStartMs = 60000;
} // namespace

// Runs the built program as a child with its own application folder and configuration
// home, and watches what it does from outside.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { waitAwayFromMidnight(); }
    void cleanup() { m_brasko.killAll(); }
    void secondStartBringsFirstForward();
    void startDuringStartUpIsNotLost();
    void killedInstanceDoesNotDisableCheck();
    void updaterHandOver();
    void updaterRefused_data();
    void updaterRefused();
    void damagedFilesStillStart();
    void notRegularFilesAreSkipped_data();
    void notRegularFilesAreSkipped();

private:
    QProcess *startBrasko(const QString &appDir)
    {
        return m_brasko.start(appDir, m_keys.filePath(QStringLiteral("good.pem")));
    }
    static QString channel(const QString &appDir)
    {
        return InstanceChannel::name(QStringLiteral("Brasko_LocalServer"), appDir);
    }
    // The folder of this user's channel on appDir (the first the program tries: it is his).
    static QStringList channelFolder(const QString &appDir)
    {
        return {appDir + QStringLiteral("/.instance-%1").arg(geteuid())};
    }
    // The instance on appDir listens on its channel, as the kernel's table of local sockets
    // shows it: no connection is made (one would bring the whiteboard forward).
    static bool listening(const QString &appDir);
    // A later start's connection: true when this user's instance on appDir took it.
    static bool answered(const QString &appDir, int waitMs)
    {
        return InstanceChannel::probe(channelFolder(appDir), channel(appDir), waitMs) ==
               InstanceChannel::HeldByThisUser;
    }
    static QVariant option(const QString &appDir, const QString &key);
    static int visibleWindows(qint64 pid) { return BraskoProcesses::visibleWindows(pid); }
    static int screenWindows(qint64 pid) { return BraskoProcesses::screenWindows(pid); }
    void prepareUpdater(const QString &appDir, const QString &signingKey, bool tamper);

    QTemporaryDir m_keys;
    BraskoProcesses m_brasko;
};

void TestStartup::initTestCase()
{
    QVERIFY(QFile::exists(QDir(binDir()).filePath(QStringLiteral("Brasko"))));
    QVERIFY(QFile::exists(QDir(binDir()).filePath(QStringLiteral("updater_stub"))));
    for (const QString &name : {QStringLiteral("good"), QStringLiteral("other")}) {
        QVERIFY(runOpenssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                            m_keys.filePath(name + ".key")}));
        QVERIFY(runOpenssl(
            {"pkey", "-in", m_keys.filePath(name + ".key"), "-pubout", "-out", m_keys.filePath(name + ".pem")}));
    }
}

bool TestStartup::listening(const QString &appDir)
{
    // Bound through the descriptor of its folder: the table names it by that path.
    const QByteArray address = '/' + channel(appDir).toUtf8();
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // "Num RefCount Protocol Flags Type St Inode Path": a listening socket has the flag 00010000.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 8 && fields[3] == "00010000" && fields[7].endsWith(address))
            return true;
    }
    return false;
}

QVariant TestStartup::option(const QString &appDir, const QString &key)
{
    QSettings ini(appDir + QStringLiteral("/config.ini"), QSettings::IniFormat);
    return ini.value(QStringLiteral("Options/") + key);
}

void TestStartup::prepareUpdater(const QString &appDir, const QString &signingKey, bool tamper)
{
    const QString program = appDir + QStringLiteral("/BKUpdater.exe");
    QFile::remove(program);
    QVERIFY(QFile::copy(QDir(binDir()).filePath(QStringLiteral("updater_stub")), program));
    // As downloaded: no execute permission.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!signingKey.isEmpty())
        QVERIFY(runOpenssl(
            {"dgst", "-sha256", "-sign", m_keys.filePath(signingKey + ".key"), "-out", program + ".sig", program}));
    if (tamper) {
        QFile f(program);
        QVERIFY(f.open(QIODevice::Append));
        f.write("x");
    }
}

void TestStartup::secondStartBringsFirstForward()
{
    TestAppDir dir;
    QProcess *first = startBrasko(dir.path());
    QVERIFY(waitUntil([&] { return listening(dir.path()); }, kSecondStartMs));
    const int windows = visibleWindows(first->processId());
    if (windows >= 0) {
        // The start image, then the desk: at the first start the main window hides again and
        // only the start bar (with its expand bar) stays. Between the start image and the main
        // window nothing is shown for a moment, so the desk counts once the start bar has been
        // up without a screen-sized window for a whole second.
        QVERIFY(waitUntil([&] { return visibleWindows(first->processId()) > 0; }, 5000));
        QElapsedTimer hidden;
        QVERIFY(waitUntil(
            [&] {
                if (screenWindows(first->processId()) != 0 || visibleWindows(first->processId()) == 0)
                    hidden.invalidate();
                else if (!hidden.isValid())
                    hidden.start();
                return hidden.isValid() && hidden.elapsed() > 1000;
            },
            10000));
    } else {
        QTest::qWait(1800);
    }
    QCOMPARE(first->state(), QProcess::Running);

    // What the first start wrote.
    QCOMPARE(option(dir.path(), QStringLiteral("SaveFileDirPath")).toString(), dir.path());
    QCOMPARE(option(dir.path(), QStringLiteral("AppLanguage")).toInt(),
             QLocale::system().language() == QLocale::Chinese ? 25 : 31);
    QCOMPARE(option(dir.path(), QStringLiteral("IsAppSelfStarting")).toString(), QStringLiteral("true"));
    // The log-in runs the starter beside the program, on this folder.
    QVERIFY(readFile(dir.filePath(QStringLiteral("xdg-config/autostart/Brasko.desktop")))
                .contains("\nExec=\"" + QDir(binDir()).filePath(QStringLiteral("brasko-start.sh")).toUtf8() +
                          "\" \"--app-dir\" \"" + dir.path().toUtf8() + "\"\n"));

    // The update check of the first start logs its answer (here: nobody listening) at
    // some point after start-up; let the log settle before comparing.
    QByteArray settled = appLog(dir.path());
    QElapsedTimer quiet;
    quiet.start();
    QVERIFY(waitUntil(
        [&] {
            const QByteArray now = appLog(dir.path());
            if (now != settled) {
                settled = now;
                quiet.restart();
            }
            return quiet.elapsed() > 1000;
        },
        10000));
    const QByteArray logBefore = appLog(dir.path());
    // The running instance answers at once: a start that found the channel held but silent
    // would be refused (exit code 1) after its wait. Every start of a few is answered.
    for (int i = 0; i < 3; ++i) {
        QProcess *second = startBrasko(dir.path());
        QVERIFY(second->waitForFinished(kSecondStartMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        if (i == 0 && windows >= 0)
            QVERIFY(waitUntil([&] { return screenWindows(first->processId()) == 1; }, kSecondStartMs));
    }
    QCOMPARE(first->state(), QProcess::Running);
    // Neither side logs a second start.
    QCOMPARE(appLog(dir.path()), logBefore);

    // Connections are taken and closed: many later starts never fill the channel's queue.
    for (int i = 0; i < 120; ++i)
        QVERIFY2(answered(dir.path(), kSecondStartMs), qPrintable(QString::number(i)));
}

void TestStartup::startDuringStartUpIsNotLost()
{
    TestAppDir dir;
    QProcess *first = startBrasko(dir.path());
    if (visibleWindows(first->processId()) < 0)
        QFAIL("needs the X display of the test script to see the windows");
    QVERIFY(waitUntil([&] { return listening(dir.path()); }, kSecondStartMs));
    // A second start while the first still shows its start image.
    QProcess *second = startBrasko(dir.path());
    QVERIFY(second->waitForFinished(kSecondStartMs));
    QCOMPARE(second->exitCode(), 0);
    // The first ends on its whiteboard, not on the desk: a window stays up well past the
    // one second of the start image.
    QElapsedTimer shown;
    QVERIFY(waitUntil(
        [&] {
            if (screenWindows(first->processId()) != 1)
                shown.invalidate();
            else if (!shown.isValid())
                shown.start();
            return shown.isValid() && shown.elapsed() > 1800;
        },
        12000));
}

void TestStartup::killedInstanceDoesNotDisableCheck()
{
    TestAppDir dir;
    QProcess *killed = startBrasko(dir.path());
    QVERIFY(waitUntil([&] { return listening(dir.path()); }, kSecondStartMs));
    killed->kill();
    QVERIFY(killed->waitForFinished(5000));
    // Nothing of the killed one is left to stop the next start.
    QVERIFY(!listening(dir.path()));

    QProcess *next = startBrasko(dir.path());
    QVERIFY(waitUntil([&] { return answered(dir.path(), 5000); }, kSecondStartMs));
    QCOMPARE(next->state(), QProcess::Running);

    QProcess *third = startBrasko(dir.path());
    QVERIFY(third->waitForFinished(kSecondStartMs));
    QCOMPARE(third->exitStatus(), QProcess::NormalExit);
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
    if (visibleWindows(next->processId()) >= 0)
        QVERIFY(waitUntil([&] { return screenWindows(next->processId()) == 1; }, kSecondStartMs));
    QVERIFY(!appLog(dir.path()).contains("not available"));
}

void TestStartup::updaterHandOver()
{
    TestAppDir dir;
    prepareUpdater(dir.path(), QStringLiteral("good"), false);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("config.ini")), "[Options]\nIsUpdater=true\n"));
    QProcess *brasko = startBrasko(dir.path());
    QVERIFY(brasko->waitForFinished(10000));
    QCOMPARE(brasko->exitStatus(), QProcess::NormalExit);
    QCOMPARE(brasko->exitCode(), 0);

    const QByteArray log = appLog(dir.path());
    QVERIFY2(log.contains("> Startup successful\n") && !log.contains("Startup failed"), log.constData());
    // Nothing of a normal start ran (no start image, no update check): that line is all.
    QCOMPARE(log.count('\n'), 1);
    // Started by its absolute path, in the application folder.
    const QString ran = dir.filePath(QStringLiteral("updater_ran.txt"));
    QVERIFY(waitUntil([&] { return QFile::exists(ran); }, 5000));
    const QByteArray record = readFile(ran);
    QVERIFY2(record.contains("argv0=" + dir.filePath(QStringLiteral("BKUpdater.exe")).toUtf8() + "\n"),
             record.constData());
    QVERIFY2(record.contains("cwd=" + dir.path().toUtf8() + "\n"), record.constData());
    // The updater decides when the update is done; the program leaves the switch alone.
    QCOMPARE(option(dir.path(), QStringLiteral("IsUpdater")).toString(), QStringLiteral("true"));
}

void TestStartup::updaterRefused_data()
{
    QTest::addColumn<QString>("signingKey");
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("publicKey");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unsigned") << "" << false << "stub"
                              << "good"
                              << "updater signature check failed";
    QTest::newRow("other key") << "other" << false << "stub"
                               << "good"
                               << "updater signature check failed";
    QTest::newRow("tampered") << "good" << true << "stub"
                              << "good"
                              << "updater signature check failed";
    QTest::newRow("no public key") << "good" << false << "stub"
                                   << "none"
                                   << "updater signature check failed";
    QTest::newRow("missing program") << "" << false << "none"
                                     << "good"
                                     << "updater program missing";
    QTest::newRow("cannot run") << "good" << false << "text"
                                << "good"
                                << "updater program could not be started";
}

void TestStartup::updaterRefused()
{
    QFETCH(QString, signingKey);
    QFETCH(bool, tamper);
    QFETCH(QString, program);
    QFETCH(QString, publicKey);
    QFETCH(QString, reason);
    TestAppDir dir;
    if (program == QLatin1String("stub")) {
        prepareUpdater(dir.path(), signingKey, tamper);
    } else if (program == QLatin1String("text")) {
        const QString path = dir.filePath(QStringLiteral("BKUpdater.exe"));
        QVERIFY(writeFile(path, "this is no program\n"));
        QVERIFY(runOpenssl({"dgst", "-sha256", "-sign", m_keys.filePath("good.key"), "-out", path + ".sig", path}));
    }
    QVERIFY(writeFile(dir.filePath(QStringLiteral("deployment.ini")),
                      "[Deployment]\nWebServiceBaseUrl=http://127.0.0.1:9\nUpdaterPublicKey=" +
                          m_keys.filePath(publicKey + QStringLiteral(".pem")).toUtf8() + "\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("config.ini")), "[Options]\nIsUpdater=true\n"));

    QProcess *brasko = startBrasko(dir.path());
    QVERIFY(waitUntil([&] { return appLog(dir.path()).contains("> Startup failed\n"); }, 10000));
    const QByteArray log = appLog(dir.path());
    QVERIFY2(log.contains(reason.toUtf8()) && !log.contains("Startup successful"), log.constData());
    // It opens normally instead, and the next start will not try again.
    if (visibleWindows(brasko->processId()) >= 0)
        QVERIFY(waitUntil([&] { return visibleWindows(brasko->processId()) > 0; }, 5000));
    QTest::qWait(300);
    QCOMPARE(brasko->state(), QProcess::Running);
    QCOMPARE(option(dir.path(), QStringLiteral("IsUpdater")).toString(), QStringLiteral("false"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("updater_ran.txt"))));
}

void TestStartup::damagedFilesStillStart()
{
    TestAppDir dir;
    QByteArray garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.append(char((i * 131 + 17) % 256));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("config.ini")), garbage));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("deployment.ini"))));
    // The temporary folder is a file: the channel does not depend on it.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("tmp")), "not a folder"));
    QProcess *brasko = startBrasko(dir.path());
    // The update check reads the deployment settings after the start image.
    QVERIFY(waitUntil(
        [&] {
            return appLog(dir.path())
                .contains("deployment.ini is not a regular file (a folder); default deployment settings are used");
        },
        10000));
    QCOMPARE(brasko->state(), QProcess::Running);
    const QByteArray log = appLog(dir.path());
    QVERIFY2(log.contains("config.ini is damaged; default settings are used"), log.constData());
    QVERIFY2(!log.contains("Single-instance channel"), log.constData());
    QVERIFY(listening(dir.path()));
    // The first start rewrote the settings with the defaults.
    QCOMPARE(option(dir.path(), QStringLiteral("SaveFileDirPath")).toString(), dir.path());
}

void TestStartup::notRegularFilesAreSkipped_data()
{
    QTest::addColumn<QStringList>("fifos"); // under the application folder
    QTest::addColumn<QStringList>("logLines");
    // The day is named once the test function has begun: "{day}" the day's folder and list,
    // "{page}" the start of its page names.
    const QString day = QStringLiteral("{day}");
    const QString folder = QStringLiteral("BraskoSaves/") + day + QLatin1Char('/');
    const QString page = QStringLiteral("{page}");
    QTest::newRow("today's page list") << QStringList{folder + day + ".pagelist"}
                                       << QStringList{"open board content file %1/" + folder + day +
                                                      ".pagelist error: a FIFO"};
    QTest::newRow("a page and a picture")
        << QStringList{folder + page + "01.xml", folder + page + "02_picture_1.png"}
        << QStringList{"open file %1/" + folder + page + "01.xml error: a FIFO",
                       "page file %1/" + folder + page + "02.xml: item 1 (type 65538) skipped: picture " + page +
                           "02_picture_1.png: a FIFO"};
    // (deployment.ini stays: without it the program would reach for the real services.)
    QTest::newRow("the settings") << QStringList{"config.ini"}
                                  << QStringList{"%1/config.ini is not a regular file (a FIFO)"};
}

// A FIFO in the place of a file the start reads is skipped with a log line: nothing waits for
// its writer, the start goes on and SIGTERM ends the program as ever.
void TestStartup::notRegularFilesAreSkipped()
{
    QFETCH(QStringList, fifos);
    QFETCH(QStringList, logLines);
    TestAppDir dir;
    const QDir app(dir.path());
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString page = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    for (QStringList *names : {&fifos, &logLines}) {
        names->replaceInStrings(QStringLiteral("{day}"), day);
        names->replaceInStrings(QStringLiteral("{page}"), page);
    }
    const QString folder = app.filePath(QStringLiteral("BraskoSaves/") + day);
    QVERIFY(QDir().mkpath(folder));
    // Today's two pages: the second with a picture and a stroke.
    QVERIFY(writeFile(folder + "/" + day + ".pagelist", "<BoardPageContent><BoardPage>" + page.toLatin1() +
                                                            "01</BoardPage><BoardPage>" + page.toLatin1() +
                                                            "02</BoardPage></BoardPageContent>"));
    const QByteArray items = "<Item itemtype=\"65538\" filepath=\"" + page.toLatin1() +
                             "02_picture_1.png\" rectL=\"0\" rectR=\"64\" rectT=\"0\" rectB=\"48\"/><Item "
                             "itemtype=\"65543\" pencolor=\"#ffffff\" penwidth=\"3\" points=\"10 20,0 0,30 40,\"/>";
    for (const QString &name : {page + "01", page + "02"})
        QVERIFY(writeFile(folder + "/" + name + ".xml", "<SceneState id=\"" + name.right(2).toLatin1() +
                                                            "\" createtime=\"" + day.toLatin1() + "090000\">" + items +
                                                            "</SceneState>"));
    std::vector<std::unique_ptr<FifoTrap>> traps;
    for (const QString &name : fifos) {
        QFile::remove(app.filePath(name));
        traps.push_back(std::make_unique<FifoTrap>(app.filePath(name)));
        QVERIFY(traps.back()->made());
    }
    QProcess *brasko = startBrasko(dir.path());
    QVERIFY(waitUntil(
        [&] {
            const QByteArray log = appLog(dir.path());
            for (const QString &line : logLines) {
                if (!log.contains(line.arg(dir.path()).toUtf8()))
                    return false;
            }
            return true;
        },
        15000));
    QVERIFY(waitUntil([&] { return visibleWindows(brasko->processId()) >= 1; }, 15000));
    QVERIFY(::kill(pid_t(brasko->processId()), SIGTERM) == 0);
    QVERIFY(brasko->waitForFinished(15000));
    QCOMPARE(brasko->exitStatus(), QProcess::NormalExit);
    QCOMPARE(brasko->exitCode(), 0);
    for (const auto &trap : traps)
        QVERIFY(!trap->released());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
