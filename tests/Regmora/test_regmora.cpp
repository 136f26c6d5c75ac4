// The registrar and its launcher: root runs only a registrar that nobody else may change (nor
// one on a filesystem a user brings, as an image file of his mounted as a stick); where
// root is not to be had the user's own run registers the screen source for him alone; a source
// still missing is told.
#include "BothLanguages.h"
#include "Globals.h"
#include "ModalBoxReader.h"
#include "OtherUser.h"
#include "RegistrarLauncher.h"
#include "ScreenSourceRegistration.h"
#include "Screenshots.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestRegmora : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registrarComesFromTheProgramsFolder();
    void registersThroughElevation();
    void runsDirectlyAsRoot();
    void untrustedRegistrarNeverRunsAsRoot_data();
    void untrustedRegistrarNeverRunsAsRoot();
    void anotherUsersLinkIsNeverElevated_data();
    void anotherUsersLinkIsNeverElevated();
    void refusedOrFailing_data();
    void refusedOrFailing();
    void userRunRegistersForHimAlone();
    void missingSourceBoxInBothLanguages();

private:
    // The stand-in for the elevation tool: records its arguments, then runs them (or refuses).
    QString writeTool(const QString &body);
    QString program() const { return m_app->filePath(QStringLiteral("program")); }
    QString registrar() const { return m_app->filePath(QStringLiteral("program/Regmora")); }
    RegistrarLauncher launcher(bool root);
    QString log() const { return QString::fromLocal8Bit(appLog(m_app->path())); }

    TestAppDir *m_app = nullptr;
    int m_told = 0;
    FileTrust::Mounts m_mounts; // the test's own
    QString m_mounted;          // a loop image mounted by a case
};

void TestRegmora::init()
{
    m_app = new TestAppDir;
    m_told = 0;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    qputenv("BRASKO_REGISTRY_DIR", m_app->filePath(QStringLiteral("machine")).toLocal8Bit());
    // The program's folder as an installation leaves it: root's, written by nobody else.
    QVERIFY(QDir().mkpath(program()));
    QVERIFY(QFile::setPermissions(m_app->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther));
    QVERIFY(QFile::copy(binDir() + QStringLiteral("/Regmora"), registrar()));
    QVERIFY(chmod(QFile::encodeName(registrar()).constData(), 0755) == 0);
    QVERIFY(!ScreenSourceRegistration::isRegistered());
    QVERIFY(!Globals::hasScreenCaptureRecorder());
    // The machine as the trust check sees it: the test's folder on a fixed disk.
    m_mounts.table = m_app->filePath(QStringLiteral("mountinfo"));
    m_mounts.blockDevices = m_app->filePath(QStringLiteral("sys/dev/block"));
    QVERIFY(writeMountTable(m_mounts.table, {{QStringLiteral("/"), QStringLiteral("rw,relatime")}}));
    QVERIFY(QDir().mkpath(m_mounts.blockDevices));
}

void TestRegmora::cleanup()
{
    if (!m_mounted.isEmpty())
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {m_mounted}), 0);
    m_mounted.clear();
    qunsetenv("BRASKO_REGISTRY_DIR");
    delete m_app;
}

QString TestRegmora::writeTool(const QString &body)
{
    const QString path = m_app->filePath(QStringLiteral("elevate.sh"));
    writeFile(path, recordingScript(m_app->filePath(QStringLiteral("elevate.args")), body));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

RegistrarLauncher TestRegmora::launcher(bool root)
{
    RegistrarLauncher l;
    l.setProgramFolder(program());
    l.setRunningAsRoot(root);
    l.setMounts(m_mounts);
    l.setTellUser([this] { ++m_told; });
    return l;
}

void TestRegmora::registrarComesFromTheProgramsFolder()
{
    // Not the application folder, which is the user's own whenever it is writable.
    QVERIFY(QCoreApplication::applicationDirPath() != m_app->path());
    QCOMPARE(RegistrarLauncher().registrarPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/Regmora"));
}

void TestRegmora::registersThroughElevation()
{
    RegistrarLauncher l = launcher(false);
    // The tool takes a second before the registrar runs: the launcher waits for both.
    l.setElevationTool(writeTool(QStringLiteral("sleep 1\nexec \"$@\"")));
    // What a registrar killed before its rename left beside the record goes with the next one.
    const QString leftover = ScreenSourceRegistration::machinePath() + QStringLiteral(".RkwqZs");
    QVERIFY(writeFile(leftover, "name=screen-capture-recorder\n"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(l.run());
    QVERIFY(timer.elapsed() >= 1500);
    QCOMPARE(readFile(m_app->filePath(QStringLiteral("elevate.args"))), (registrar() + QStringLiteral("\n")).toUtf8());
    QVERIFY(Globals::hasScreenCaptureRecorder());
    QCOMPARE(readFile(ScreenSourceRegistration::machinePath()),
             QStringLiteral("name=screen-capture-recorder\nmodule=%1\n")
                 .arg(m_app->filePath(QStringLiteral("program/screen-capture-recorder.dll")))
                 .toUtf8());
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(appLog(m_app->path()).isEmpty());
    QCOMPARE(m_told, 0);
}

void TestRegmora::runsDirectlyAsRoot()
{
    RegistrarLauncher l = launcher(true);
    l.setElevationTool(writeTool(QStringLiteral("exit 1")));
    QCOMPARE(l.commandLine(), QStringList({registrar()}));
    // Root who keeps his own files private: the machine-wide record is still read by every user.
    const mode_t before = umask(077);
    const bool ran = l.run();
    umask(before);
    QVERIFY(ran);
    QVERIFY(!QFile::exists(m_app->filePath(QStringLiteral("elevate.args"))));
    QVERIFY(Globals::hasScreenCaptureRecorder());
    struct stat record = {};
    struct stat folder = {};
    QVERIFY(stat(QFile::encodeName(ScreenSourceRegistration::machinePath()).constData(), &record) == 0);
    QVERIFY(stat(QFile::encodeName(m_app->filePath(QStringLiteral("machine"))).constData(), &folder) == 0);
    QCOMPARE(record.st_mode & 0777, mode_t(0644));
    QCOMPARE(folder.st_mode & 0777, mode_t(0755));
}

void TestRegmora::untrustedRegistrarNeverRunsAsRoot_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("registrar of another user") << "chown file"
                                               << "does not belong to root";
    QTest::newRow("registrar others may write") << "chmod file 0757"
                                                << "others than root may write";
    QTest::newRow("registrar its group may write") << "chmod file 0775"
                                                   << "others than root may write";
    QTest::newRow("folder of another user") << "chown folder"
                                            << "folder %1 does not belong to root";
    QTest::newRow("folder others may write") << "chmod folder 0777"
                                             << "others than root may write folder %1";
    QTest::newRow("folder others may write, sticky") << "chmod folder 01777"
                                                     << "others than root may write folder %1";
    QTest::newRow("folder above others may write") << "chmod above 0777"
                                                   << "others than root may write folder %2";
    QTest::newRow("a link into a folder others may write") << "link"
                                                           << "%1/Regmora is a link";
    // Links are refused as they stand, even where all they lead to is root's alone.
    QTest::newRow("a link to root's registrar in root's folder") << "link to root's"
                                                                 << "%1/Regmora is a link";
    QTest::newRow("the program's folder a link to root's folder") << "folder link"
                                                                  << "%1 is a link";
    // An ext4 image he made, root's registrar in it, mounted from his file as a stick would be.
    QTest::newRow("root's registrar on a loop image") << "loop image"
                                                      << "%1/Regmora lies on a loop device";
}

void TestRegmora::untrustedRegistrarNeverRunsAsRoot()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    const QString open = m_app->filePath(QStringLiteral("open"));
    const QString installed = m_app->filePath(QStringLiteral("installed"));
    if (change == QLatin1String("chown file")) {
        QVERIFY(chown(QFile::encodeName(registrar()).constData(), OtherUser::uid(), OtherUser::gid()) == 0);
    } else if (change == QLatin1String("chown folder")) {
        QVERIFY(chown(QFile::encodeName(program()).constData(), OtherUser::uid(), OtherUser::gid()) == 0);
    } else if (change.startsWith(QLatin1String("chmod"))) {
        const QStringList parts = change.split(QLatin1Char(' '));
        const QString target = parts[1] == QLatin1String("file")     ? registrar()
                               : parts[1] == QLatin1String("folder") ? program()
                                                                     : m_app->path();
        QVERIFY(chmod(QFile::encodeName(target).constData(), mode_t(parts[2].toUInt(nullptr, 8))) == 0);
    } else if (change == QLatin1String("link")) {
        // The registrar root owns, in a folder anyone may write, reached through a link in
        // the program's folder.
        QVERIFY(QDir().mkpath(open));
        QVERIFY(chmod(QFile::encodeName(open).constData(), 0777) == 0);
        QVERIFY(QFile::rename(registrar(), open + QStringLiteral("/Regmora")));
        QVERIFY(QFile::link(open + QStringLiteral("/Regmora"), registrar()));
    } else if (change == QLatin1String("link to root's")) {
        QVERIFY(QDir().mkpath(installed));
        QVERIFY(QFile::rename(registrar(), installed + QStringLiteral("/Regmora")));
        QVERIFY(QFile::link(installed + QStringLiteral("/Regmora"), registrar()));
    } else if (change == QLatin1String("folder link")) {
        QVERIFY(QDir().rename(program(), installed));
        QVERIFY(QFile::link(installed, program()));
    } else if (change == QLatin1String("loop image")) {
        const QString image = m_app->filePath(QStringLiteral("stick.img"));
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(8 << 20));
        file.close();
        QVERIFY(QProcess::execute(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image}) ==
                0);
        QVERIFY(QFile::remove(registrar()));
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-o"), QStringLiteral("loop"), image, program()}) != 0)
            QSKIP("no loop device to mount an image on");
        m_mounted = program();
        QVERIFY(QFile::copy(binDir() + QStringLiteral("/Regmora"), registrar()));
        QVERIFY(chmod(QFile::encodeName(registrar()).constData(), 0755) == 0);
        QCOMPARE(QFileInfo(registrar()).ownerId(), 0u);
        // The image's device as /sys tells of it; the mount as the table lists it.
        m_mounts.blockDevices = QStringLiteral("/sys/dev/block");
        QVERIFY(writeMountTable(m_mounts.table, {{QStringLiteral("/"), QStringLiteral("rw,relatime")},
                                                 {program(), QStringLiteral("rw,relatime")}}));
    }
    reason.replace(QLatin1String("%1"), program()).replace(QLatin1String("%2"), m_app->path());
    reason.replace(QLatin1String("%3"), open);

    for (const bool root : {false, true}) {
        QVERIFY(ScreenSourceRegistration::unregisterSource());
        QFile::remove(m_app->filePath(QStringLiteral("elevate.args")));
        m_told = 0;
        RegistrarLauncher l = launcher(root);
        l.setElevationTool(writeTool(QStringLiteral("exec \"$@\"")));
        const int linesBefore = log().count(QLatin1Char('\n'));
        // As root nothing runs; as the user his own run registers the source.
        QCOMPARE(l.run(), !root);
        QVERIFY(!QFile::exists(m_app->filePath(QStringLiteral("elevate.args"))));
        QCOMPARE(Globals::hasScreenCaptureRecorder(), !root);
        QCOMPARE(m_told, root ? 1 : 0);
        const QStringList lines = log().split(QLatin1Char('\n')).mid(linesBefore);
        QVERIFY2(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Registrar not run as root: ")) &&
                     lines.join(QLatin1Char('\n')).contains(reason),
                 qPrintable(lines.join(QLatin1Char('\n'))));
    }
}

void TestRegmora::anotherUsersLinkIsNeverElevated_data()
{
    QTest::addColumn<bool>("swapping");
    QTest::newRow("a link he placed to root's registrar") << false;
    QTest::newRow("a link he swaps with a file of his, again and again") << true;
}

// Another user's folder holds Regmora as a link to root's registrar, placed by him or swapped by
// him with a file of his own as fast as he can: nothing of it is ever handed to the elevation
// tool, and his file never runs elevated.
void TestRegmora::anotherUsersLinkIsNeverElevated()
{
    QFETCH(bool, swapping);
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    const QString his = m_app->filePath(QStringLiteral("his"));
    const QString elevatedMarker = m_app->filePath(QStringLiteral("his file ran elevated"));
    QVERIFY(QDir().mkpath(his));
    QVERIFY(writeFile(his + QStringLiteral("/own"),
                      QStringLiteral("#!/bin/sh\n[ -z \"$ELEVATED_BY_TOOL\" ] || echo \"$0\" >> '%1'\nexit 0\n")
                          .arg(elevatedMarker)
                          .toUtf8()));
    QVERIFY(chmod(QFile::encodeName(his + QStringLiteral("/own")).constData(), 0755) == 0);
    QVERIFY(OtherUser::give(his));

    QProcess other;
    if (swapping) {
        OtherUser::prepare(other, QStringLiteral(LINK_SWAPPER), {his, registrar(), QStringLiteral("own")});
        other.start();
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readLine(), QByteArray("swapping\n"));
    } else {
        OtherUser::prepare(other, QStringLiteral("ln"),
                           {QStringLiteral("-s"), registrar(), his + QStringLiteral("/Regmora")});
        other.start();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(QFileInfo(his + QStringLiteral("/Regmora")).symLinkTarget(), registrar());
    }
    RegistrarLauncher l = launcher(false);
    l.setProgramFolder(his);
    // The stand-in tool notes what it was handed and runs it as elevated.
    l.setElevationTool(writeTool(QStringLiteral("ELEVATED_BY_TOOL=1 exec \"$@\"")));
    const int runs = swapping ? 20 : 1;
    for (int i = 0; i < runs; ++i)
        l.run();
    if (swapping) {
        QCOMPARE(other.state(), QProcess::Running);
        other.kill();
        other.waitForFinished(5000);
    }
    QVERIFY2(!QFile::exists(m_app->filePath(QStringLiteral("elevate.args"))),
             readFile(m_app->filePath(QStringLiteral("elevate.args"))).constData());
    QVERIFY2(!QFile::exists(elevatedMarker), readFile(elevatedMarker).constData());
    // Each run refused his name, as a link or as his file, whichever it was at the time.
    QCOMPARE(log().count(QStringLiteral("Registrar not run as root: %1/Regmora ").arg(his)), runs);
}

void TestRegmora::refusedOrFailing_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("registrarPresent");
    QTest::addColumn<bool>("registryWritable");
    QTest::addColumn<QString>("logged");
    // The user's own run registers the source where the elevation did not happen.
    QTest::addColumn<bool>("registered");
    QTest::newRow("refused") << QStringLiteral("exit 126") << true << true
                             << QStringLiteral("Registrar not run: elevation refused (126)") << true;
    QTest::newRow("not authorised") << QStringLiteral("exit 127") << true << true
                                    << QStringLiteral("Registrar not run: elevation refused (127)") << true;
    QTest::newRow("no elevation tool") << QString() << true << true << QStringLiteral("Registrar not started: ")
                                       << true;
    QTest::newRow("registrar missing") << QStringLiteral("exec \"$@\"") << false << true
                                       << QStringLiteral("Registrar not started: ") << false;
    QTest::newRow("registration fails") << QStringLiteral("exec \"$@\"") << true << false
                                        << QStringLiteral("Registrar failed (exit code 1)") << false;
}

void TestRegmora::refusedOrFailing()
{
    QFETCH(QString, tool);
    QFETCH(bool, registrarPresent);
    QFETCH(bool, registryWritable);
    QFETCH(QString, logged);
    QFETCH(bool, registered);
    if (!registrarPresent)
        QVERIFY(QFile::remove(registrar()));
    if (!registryWritable) {
        // Below a plain file no folder can be made, for root neither.
        QVERIFY(writeFile(m_app->filePath(QStringLiteral("plain")), "x"));
        qputenv("BRASKO_REGISTRY_DIR", m_app->filePath(QStringLiteral("plain/machine")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_app->filePath(QStringLiteral("plain/config")).toLocal8Bit());
    }
    RegistrarLauncher l = launcher(false);
    l.setElevationTool(tool.isEmpty() ? m_app->filePath(QStringLiteral("no-such-tool")) : writeTool(tool));
    QCOMPARE(l.run(), registered);
    QCOMPARE(Globals::hasScreenCaptureRecorder(), registered);
    QVERIFY2(log().contains(logged), qPrintable(log()));
    QCOMPARE(
        log().contains(QStringLiteral("Registrar run as the user: the screen source is registered for this user only")),
        registered);
    // Still missing: the user is told once.
    QCOMPARE(m_told, registered ? 0 : 1);
}

void TestRegmora::userRunRegistersForHimAlone()
{
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    // A machine-wide folder he could write: still his run speaks only for him.
    const QString machine = m_app->filePath(QStringLiteral("machine"));
    const QString home = m_app->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(machine));
    QVERIFY(chmod(QFile::encodeName(machine).constData(), 0777) == 0);
    QVERIFY(QDir().mkpath(home));
    QVERIFY(OtherUser::give(home));
    QProcess p;
    p.setProcessEnvironment(OtherUser::session(home));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    OtherUser::prepare(p, registrar());
    p.start();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFile::exists(ScreenSourceRegistration::machinePath()));
    const QString record = home + QStringLiteral("/.config/brasko/screen-capture-recorder.reg");
    QCOMPARE(readFile(record), QStringLiteral("name=screen-capture-recorder\nmodule=%1\n")
                                   .arg(program() + QStringLiteral("/screen-capture-recorder.dll"))
                                   .toUtf8());
    QCOMPARE(QFileInfo(record).ownerId(), OtherUser::uid());
}

void TestRegmora::missingSourceBoxInBothLanguages()
{
    Globals::initResources();
    qApp->setStyleSheet(programStyleSheet());
    const QMap<QString, QStringList> expected{
        {QStringLiteral("zh"),
         {QStringLiteral("信息"), QStringLiteral("屏幕录制不可用"), QStringLiteral("屏幕采集源缺失且无法注册。"),
          QStringLiteral("确定")}},
        {QStringLiteral("en"),
         {QStringLiteral("Information"), QStringLiteral("Screen recording is not available"),
          QStringLiteral("The screen capture source is missing and could not be registered."),
          QStringLiteral("Sure")}}};
    // The registrar is missing: nothing registers, and the real box tells it.
    QVERIFY(QFile::remove(registrar()));
    QVERIFY(BothLanguages::run([&](const QString &language) {
        RegistrarLauncher launcher;
        launcher.setProgramFolder(program());
        ModalBoxReader box(QStringLiteral("registrar_source_missing_") + language);
        QVERIFY(!launcher.run());
        QCOMPARE(box.texts(), expected.value(language));
    }));
}

QTEST_MAIN(TestRegmora)
#include "test_regmora.moc"
