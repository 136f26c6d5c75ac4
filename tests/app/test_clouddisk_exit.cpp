#include "BraskoProcesses.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QtTest>

#include <csignal>

// The cloud-disk window's browser engine is a module loaded when the window is first shown:
// the program starts without it, the module finds the program's symbols, the program opens the
// window from its start bar and quits cleanly (20 times), and a process that opened the window
// (page attached or full screen, window deleted or kept to the end) ends cleanly through the
// engine's teardown (21 times).
class TestCloudDiskExit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programStartsWithoutEngine();
    void moduleSymbolsComeFromTheProgram();
    void programOpensTheWindowAndQuits_data();
    void programOpensTheWindowAndQuits();
    void windowOpensAndQuitsCleanly_data();
    void windowOpensAndQuitsCleanly();
    void missingModuleIsReported();

private:
    struct Run
    {
        bool finished = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
        QByteArray output;
    };
    // A deployment.ini naming the local web service (the object storage unreachable).
    void writeDeployment(const TestAppDir &dir) const;
    // Runs the window program of folder bin (an application folder of its own) to its end.
    Run runChild(const QString &bin, const QString &mode, QString *log = nullptr);

    LocalServerProcess m_web;
    BraskoProcesses m_brasko;
};

namespace {
const int kRounds = 7;
const int kProgramRounds = 20;

// Visible windows of a process, as placed on the X display.
QList<QRect> windowsOf(qint64 pid)
{
    QList<QRect> windows;
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid)});
    if (!search.waitForFinished(5000))
        return windows;
    for (const QByteArray &id : search.readAllStandardOutput().split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                                   QString::fromLatin1(id.trimmed())});
        if (!geometry.waitForFinished(5000))
            continue;
        QMap<QByteArray, int> v;
        for (const QByteArray &line : geometry.readAllStandardOutput().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                v.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        windows << QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"));
    }
    return windows;
}

// Exported (dynamic) symbols of a binary, defined or undefined ones.
QSet<QByteArray> dynamicSymbols(const QString &binary, bool defined)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), defined ? QStringLiteral("--defined-only") : QStringLiteral("--undefined-only"),
              QStringLiteral("--format=posix"), binary});
    if (!nm.waitForFinished(30000) || nm.exitCode() != 0)
        return {};
    QSet<QByteArray> symbols;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QByteArray name = line.split(' ').value(0);
        if (!name.isEmpty())
            symbols.insert(name);
    }
    return symbols;
}
} // namespace

void TestCloudDiskExit::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("needs the X display of the test script (the browser engine draws on it)");
    QVERIFY2(m_web.start(QStringLiteral("web-service")), qPrintable(m_web.output()));
}

void TestCloudDiskExit::programStartsWithoutEngine()
{
    TestAppDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("config.ini")), "[Options]\nIsAppSelfStarting=false\n"));
    QProcess *brasko = m_brasko.start(dir.path());
    // Started: the start image (alone on the screen) has closed and the whiteboard is shown with
    // its bars (small windows of their own).
    QVERIFY(waitUntil(
        [&] {
            return BraskoProcesses::screenWindows(brasko->processId()) == 1 &&
                   BraskoProcesses::windowRects(brasko->processId()).size() > 1;
        },
        kWorkTimeoutMs));
    const QByteArray maps = readFile(QStringLiteral("/proc/%1/maps").arg(brasko->processId()));
    QVERIFY(maps.contains("libQt5Widgets"));
    QVERIFY(!maps.contains("libQt5WebEngine"));
    QVERIFY(!maps.contains("brasko_webengine"));
    QVERIFY(::kill(pid_t(brasko->processId()), SIGTERM) == 0);
    QVERIFY(brasko->waitForFinished(kWorkTimeoutMs));
    QCOMPARE(brasko->exitStatus(), QProcess::NormalExit);
    QCOMPARE(brasko->exitCode(), 0);
}

void TestCloudDiskExit::moduleSymbolsComeFromTheProgram()
{
    // The module links the browser engine and Qt only: every other symbol it needs (the
    // project's, without a version) must be exported by the program, or it would not load.
    const QSet<QByteArray> needed =
        dynamicSymbols(QDir(binDir()).filePath(QStringLiteral("brasko_webengine.so")), false);
    const QSet<QByteArray> program = dynamicSymbols(QDir(binDir()).filePath(QStringLiteral("Brasko")), true);
    QVERIFY(!needed.isEmpty());
    QVERIFY(!program.isEmpty());
    QStringList missing;
    int project = 0;
    for (const QByteArray &symbol : needed) {
        if (symbol.contains('@') || symbol.startsWith("_ITM_") || symbol.startsWith("__"))
            continue;
        ++project;
        if (!program.contains(symbol))
            missing << QString::fromLatin1(symbol);
    }
    QVERIFY(project > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

// Each round a row of its own: a busy machine stretches a round, not the watchdog's share of all.
void TestCloudDiskExit::programOpensTheWindowAndQuits_data()
{
    QTest::addColumn<int>("round");
    for (int round = 1; round <= kProgramRounds; ++round)
        QTest::addRow("round %d", round) << round;
}

void TestCloudDiskExit::programOpensTheWindowAndQuits()
{
    // The teacher's way: the start bar's expand bar slides out at start, its first button (the
    // cloud disk, partly under the start bar) opens the window; the program then quits on SIGTERM.
    QFETCH(int, round);
    TestAppDir dir;
    writeDeployment(dir);
    QVERIFY(m_web.reset());
    QProcess *brasko = m_brasko.start(dir.path());
    const qint64 pid = brasko->processId();
    // The expand bar slides open to the right of its fixed left edge: its first button is
    // under the point once the bar reaches well past it.
    int x = 0;
    int y = 0;
    QVERIFY2(waitUntil(
                 [&] {
                     QRect startBar;
                     QRect expandBar;
                     for (const QRect &w : windowsOf(pid)) {
                         if (w.height() == 86)
                             expandBar = w;
                         else if (w.height() < 200)
                             startBar = w;
                     }
                     if (!expandBar.isValid() || !startBar.isValid())
                         return false;
                     x = qMax(expandBar.left() + 6, startBar.right() + 1) + 12;
                     y = expandBar.center().y();
                     return expandBar.right() >= x + 60;
                 },
                 kWorkTimeoutMs),
             qPrintable(QStringLiteral("round %1: no start bar").arg(round)));
    QVERIFY(!readFile(QStringLiteral("/proc/%1/maps").arg(pid)).contains("libQt5WebEngine"));
    QVERIFY(runXdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                        QStringLiteral("1")}));
    // The window (0.6 of the 1920 x 1080 screen) shows, and its page asks for the login page.
    const auto opened = [&] {
        bool window = false;
        for (const QRect &w : windowsOf(pid))
            window = window || w.size() == QSize(1152, 648);
        bool page = false;
        for (const QJsonValue &v : m_web.requestLog())
            page = page || v.toObject().value(QStringLiteral("path")).toString() == "/clouddisk/embeddedLogin";
        return window && page;
    };
    QVERIFY2(waitUntil(opened, kWorkTimeoutMs),
             qPrintable(QStringLiteral("round %1: the window did not open").arg(round)));
    QVERIFY(readFile(QStringLiteral("/proc/%1/maps").arg(pid)).contains("/brasko_webengine.so"));
    // The page got as far as asking for its script.
    QVERIFY2(waitUntil(
                 [&] {
                     for (const QJsonValue &v : m_web.requestLog()) {
                         if (v.toObject().value(QStringLiteral("path")).toString() == "/clouddisk/qwebchannel.js")
                             return true;
                     }
                     return false;
                 },
                 kWorkTimeoutMs),
             qPrintable(QStringLiteral("round %1: the page asked for no script").arg(round)));
    QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
    QVERIFY(brasko->waitForFinished(kWorkTimeoutMs));
    QVERIFY2(brasko->exitStatus() == QProcess::NormalExit && brasko->exitCode() == 0,
             qPrintable(QStringLiteral("round %1: status %2, code %3")
                            .arg(round)
                            .arg(int(brasko->exitStatus()))
                            .arg(brasko->exitCode())));
    m_brasko.killAll();
}

void TestCloudDiskExit::writeDeployment(const TestAppDir &dir) const
{
    QSettings ini(dir.filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/WebServiceBaseUrl"), m_web.baseUrl());
    ini.setValue(QStringLiteral("Deployment/CloudDiskBaseUrl"), m_web.baseUrl());
    ini.setValue(QStringLiteral("Deployment/OssEndpoint"), QStringLiteral("http://127.0.0.1:9"));
    ini.sync();
}

TestCloudDiskExit::Run TestCloudDiskExit::runChild(const QString &bin, const QString &mode, QString *log)
{
    TestAppDir dir;
    writeDeployment(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRASKO_APP_DIR"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    if (!env.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")))
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QStringLiteral("--disable-gpu --disable-dev-shm-usage"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QDir(bin).filePath(QStringLiteral("test_clouddisk_child")), {mode});
    Run run;
    run.finished = child.waitForFinished(60000);
    if (!run.finished)
        child.kill();
    run.status = child.exitStatus();
    run.code = child.exitCode();
    run.output = child.readAllStandardOutput();
    if (log)
        *log = QString::fromUtf8(appLog(dir.path()));
    return run;
}

void TestCloudDiskExit::windowOpensAndQuitsCleanly_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("page in the window") << QStringLiteral("attached");
    QTest::newRow("page full screen") << QStringLiteral("detached");
    QTest::newRow("window kept to the end") << QStringLiteral("kept");
}

void TestCloudDiskExit::windowOpensAndQuitsCleanly()
{
    QFETCH(QString, mode);
    for (int round = 1; round <= kRounds; ++round) {
        const Run run = runChild(binDir(), mode);
        const QByteArray what = "round " + QByteArray::number(round) + ": " + run.output;
        QVERIFY2(run.finished, what.constData());
        QVERIFY2(run.status == QProcess::NormalExit, what.constData());
        QVERIFY2(run.code == 0, what.constData());
        QVERIFY2(run.output.contains("engine at start: 0\n"), what.constData());
        QVERIFY2(run.output.contains("page loaded\nengine after show: 1\n"), what.constData());
    }
}

void TestCloudDiskExit::missingModuleIsReported()
{
    // The program alone in a folder: the window opens without its page, says why, and ends well.
    QTemporaryDir bin;
    QVERIFY(QFile::copy(QDir(binDir()).filePath(QStringLiteral("test_clouddisk_child")),
                        bin.filePath(QStringLiteral("test_clouddisk_child"))));
    QVERIFY(QFile::setPermissions(bin.filePath(QStringLiteral("test_clouddisk_child")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QString log;
    const Run run = runChild(bin.path(), QStringLiteral("attached"), &log);
    QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.code == 0, run.output.constData());
    QVERIFY2(run.output.contains("no page\n"), run.output.constData());
    QCOMPARE(log.count(QStringLiteral("CloudDisk >> the web page module is not available: ")), 1);
    QVERIFY2(log.contains(bin.filePath(QStringLiteral("brasko_webengine.so"))), qPrintable(log));
}

QTEST_MAIN(TestCloudDiskExit)
#include "test_clouddisk_exit.moc"
