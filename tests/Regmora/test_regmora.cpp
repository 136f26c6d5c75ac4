#include "Globals.h"
#include "RegistrarLauncher.h"
#include "ScreenSourceRegistration.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

class TestRegmora : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registersThroughElevation();
    void runsDirectlyAsRoot();
    void refusedOrFailing_data();
    void refusedOrFailing();

private:
    // The stand-in for the elevation tool: records its arguments, then runs them (or refuses).
    QString writeTool(const QString &body);

    TestAppDir *m_app = nullptr;
};

void TestRegmora::init()
{
    m_app = new TestAppDir;
    QVERIFY(writeUnreachableDeployment(m_app->path()));
    qputenv("BRASKO_REGISTRY_DIR", m_app->filePath(QStringLiteral("machine")).toLocal8Bit());
    QFile::remove(m_app->filePath(QStringLiteral("Regmora")));
    QVERIFY(QFile::copy(binDir() + QStringLiteral("/Regmora"), m_app->filePath(QStringLiteral("Regmora"))));
    QVERIFY(!ScreenSourceRegistration::isRegistered());
    QVERIFY(!Globals::hasScreenCaptureRecorder());
}

void TestRegmora::cleanup()
{
    qunsetenv("BRASKO_REGISTRY_DIR");
    delete m_app;
}

QString TestRegmora::writeTool(const QString &body)
{
    const QString path = m_app->filePath(QStringLiteral("elevate.sh"));
    const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n")
                               .arg(m_app->filePath(QStringLiteral("elevate.args")), body);
    writeFile(path, script.toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestRegmora::registersThroughElevation()
{
    RegistrarLauncher launcher;
    launcher.setRunningAsRoot(false);
    // The tool takes a second before the registrar runs: the launcher waits for both.
    launcher.setElevationTool(writeTool(QStringLiteral("sleep 1\nexec \"$@\"")));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(launcher.run());
    QVERIFY(timer.elapsed() >= 1500);
    QCOMPARE(readFile(m_app->filePath(QStringLiteral("elevate.args"))),
             (m_app->filePath(QStringLiteral("Regmora")) + QStringLiteral("\n")).toUtf8());
    QVERIFY(Globals::hasScreenCaptureRecorder());
    QCOMPARE(readFile(ScreenSourceRegistration::machinePath()),
             QStringLiteral("name=screen-capture-recorder\nmodule=%1\n")
                 .arg(m_app->filePath(QStringLiteral("screen-capture-recorder.dll")))
                 .toUtf8());
    QVERIFY(todaysLog(m_app->path()).isEmpty());
}

void TestRegmora::runsDirectlyAsRoot()
{
    RegistrarLauncher launcher;
    launcher.setRunningAsRoot(true);
    launcher.setElevationTool(writeTool(QStringLiteral("exit 1")));
    QCOMPARE(launcher.commandLine(), QStringList({m_app->filePath(QStringLiteral("Regmora"))}));
    QVERIFY(launcher.run());
    QVERIFY(!QFile::exists(m_app->filePath(QStringLiteral("elevate.args"))));
    QVERIFY(Globals::hasScreenCaptureRecorder());
}

void TestRegmora::refusedOrFailing_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("registrarPresent");
    QTest::addColumn<bool>("registryWritable");
    QTest::addColumn<QString>("logged");
    QTest::newRow("refused") << QStringLiteral("exit 126") << true << true
                             << QStringLiteral("Registrar not run: elevation refused (126)");
    QTest::newRow("not authorised") << QStringLiteral("exit 127") << true << true
                                    << QStringLiteral("Registrar not run: elevation refused (127)");
    QTest::newRow("no elevation tool") << QString() << true << true << QStringLiteral("Registrar not started: ");
    QTest::newRow("registrar missing") << QStringLiteral("exec \"$@\"") << false << true
                                       << QStringLiteral("Registrar not started: ");
    QTest::newRow("registration fails") << QStringLiteral("exec \"$@\"") << true << false
                                        << QStringLiteral("Registrar failed (exit code 1)");
}

void TestRegmora::refusedOrFailing()
{
    QFETCH(QString, tool);
    QFETCH(bool, registrarPresent);
    QFETCH(bool, registryWritable);
    QFETCH(QString, logged);
    if (!registrarPresent)
        QVERIFY(QFile::remove(m_app->filePath(QStringLiteral("Regmora"))));
    if (!registryWritable) {
        // Below a plain file no folder can be made, for root neither.
        QVERIFY(writeFile(m_app->filePath(QStringLiteral("plain")), "x"));
        qputenv("BRASKO_REGISTRY_DIR", m_app->filePath(QStringLiteral("plain/machine")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_app->filePath(QStringLiteral("plain/config")).toLocal8Bit());
    }
    RegistrarLauncher launcher;
    launcher.setRunningAsRoot(false);
    launcher.setElevationTool(tool.isEmpty() ? m_app->filePath(QStringLiteral("no-such-tool")) : writeTool(tool));
    QVERIFY(!launcher.run());
    QVERIFY(!Globals::hasScreenCaptureRecorder());
    QVERIFY2(QString::fromLocal8Bit(todaysLog(m_app->path())).contains(logged), todaysLog(m_app->path()).constData());
}

QTEST_MAIN(TestRegmora)
#include "test_regmora.moc"
