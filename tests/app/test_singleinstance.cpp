// The single-instance channel belongs to its user: where it lies for him, and that another
// user's leftover in the shared temporary folder lets no second instance of his start.
#include "BraskoProcesses.h"
#include "FileTrust.h"
#include "OtherUser.h"
#include "SingleInstanceApplication.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
bool setMode(const QString &path, mode_t mode)
{
    return chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A socket file nobody listens on any more, as an instance that did not end cleanly leaves it.
bool leaveSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// Sets or removes an environment variable for the life of a scope.
class EnvValue
{
public:
    EnvValue(const char *name, const QString &value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~EnvValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void channelPath_data();
    void channelPath();
    void staleOwnSocketIsReplaced();
    void leftoverOfAnotherUserLetsNoSecondStart();
};

void TestSingleInstance::channelPath_data()
{
    QTest::addColumn<QString>("temp");     // "own", "shared", "none" (the system's /tmp)
    QTest::addColumn<QString>("runtime");  // "own", "other", "none"
    QTest::addColumn<QString>("fallback"); // "free", "other": the folder of his in the shared one
    QTest::addColumn<QString>("expected"); // "temp", "runtime", "fallback", "" (none)
    QTest::newRow("his own temporary folder") << "own"
                                              << "own"
                                              << "free"
                                              << "temp";
    QTest::newRow("the system's /tmp: his runtime folder") << "none"
                                                           << "own"
                                                           << "free"
                                                           << "runtime";
    QTest::newRow("a shared one: his runtime folder") << "shared"
                                                      << "own"
                                                      << "free"
                                                      << "runtime";
    QTest::newRow("runtime folder of another user") << "shared"
                                                    << "other"
                                                    << "free"
                                                    << "fallback";
    QTest::newRow("no runtime folder") << "shared"
                                       << "none"
                                       << "free"
                                       << "fallback";
    QTest::newRow("his folder taken by another user") << "shared"
                                                      << "none"
                                                      << "other"
                                                      << "";
}

void TestSingleInstance::channelPath()
{
    QFETCH(QString, temp);
    QFETCH(QString, runtime);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QString why;
    if ((runtime == QLatin1String("other") || fallback == QLatin1String("other")) && !OtherUser::available(&why))
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    const QString own = dir.filePath(QStringLiteral("own-tmp"));
    const QString run = dir.filePath(QStringLiteral("run"));
    for (const QString &folder : {shared, own, run})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(setMode(shared, 01777));
    QVERIFY(setMode(run, 0700));
    if (runtime == QLatin1String("other"))
        QVERIFY(OtherUser::give(run));
    const QString tempPath = temp == QLatin1String("own") ? own : temp == QLatin1String("shared") ? shared : QString();
    const QString sharedTemp = temp == QLatin1String("none") ? QStringLiteral("/tmp") : shared;
    const QString his = sharedTemp + QStringLiteral("/Brasko-%1").arg(getuid());
    if (temp != QLatin1String("none") && fallback == QLatin1String("other")) {
        QVERIFY(QDir().mkpath(his));
        QVERIFY(OtherUser::give(his));
    }
    EnvValue tmpdir("TMPDIR", tempPath);
    EnvValue xdg("XDG_RUNTIME_DIR", runtime == QLatin1String("none") ? QString() : run);
    const QString channel = SingleInstanceApplication::channelPath();
    const QString name = QStringLiteral("/Brasko_LocalServer");
    if (expected == QLatin1String("temp"))
        QCOMPARE(channel, own + name);
    else if (expected == QLatin1String("runtime"))
        QCOMPARE(channel, run + name);
    else if (expected == QLatin1String("fallback"))
        QCOMPARE(channel, his + name);
    else
        QCOMPARE(channel, QString());
    if (expected == QLatin1String("fallback")) {
        QVERIFY(FileTrust::isOwnPrivateFolder(his));
        QCOMPARE(QFileInfo(his).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup), 0);
    }
    if (expected.isEmpty()) {
        // Then the program runs without the channel and says so.
        TestAppDir app;
        QLocalSocket socket;
        QLocalServer server;
        QVERIFY(SingleInstanceApplication::claimChannel(socket, server));
        QVERIFY(!server.isListening());
        QVERIFY(todaysLog(app.path())
                    .contains("Single-instance channel Brasko_LocalServer not available: no folder "
                              "of this user for it\n"));
    }
}

void TestSingleInstance::staleOwnSocketIsReplaced()
{
    QTemporaryDir dir;
    EnvValue tmpdir("TMPDIR", dir.path());
    const QString channel = SingleInstanceApplication::channelPath();
    QCOMPARE(channel, dir.filePath(QStringLiteral("Brasko_LocalServer")));
    QVERIFY(leaveSocket(channel));
    QLocalSocket socket;
    QLocalServer server;
    QVERIFY(SingleInstanceApplication::claimChannel(socket, server));
    QVERIFY(server.isListening());
    // A second claim is answered: that one ends.
    QLocalSocket second;
    QLocalServer secondServer;
    QVERIFY(!SingleInstanceApplication::claimChannel(second, secondServer));
    QVERIFY(!secondServer.isListening());
}

void TestSingleInstance::leftoverOfAnotherUserLetsNoSecondStart()
{
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    QVERIFY(setMode(dir.path(), 0755));
    // The shared temporary folder (as /tmp) with root's leftover of an earlier run.
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(setMode(shared, 01777));
    const QString leftover = shared + QStringLiteral("/Brasko_LocalServer");
    QVERIFY(leaveSocket(leftover));
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString appDir = home + QStringLiteral("/app");
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(appDir));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(setMode(runtime, 0700));
    QVERIFY(writeUnreachableDeployment(appDir));
    QVERIFY(OtherUser::give(home));
    QVERIFY(OtherUser::give(runtime));

    QProcessEnvironment env = OtherUser::session(home, runtime, appDir);
    env.insert(QStringLiteral("TMPDIR"), shared);
    auto start = [&](QProcess &p) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        OtherUser::prepare(p, binDir() + QStringLiteral("/Brasko"));
        p.start();
        return p.waitForStarted(5000);
    };
    QProcess first;
    QVERIFY(start(first));
    const QString channel = runtime + QStringLiteral("/Brasko_LocalServer");
    QVERIFY(waitUntil([&] { return QFile::exists(channel) || todaysLog(appDir).contains("Single-instance channel"); },
                      15000));
    QProcess second;
    QVERIFY(start(second));
    QVERIFY2(second.waitForFinished(10000), todaysLog(appDir).constData());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    // His channel, in his runtime folder; root's leftover is left alone.
    QCOMPARE(QFileInfo(channel).ownerId(), OtherUser::uid());
    QVERIFY(QFileInfo::exists(leftover));
    QVERIFY(!todaysLog(appDir).contains("Single-instance channel"));
    // The running instance brings its whiteboard forward.
    if (BraskoProcesses::screenWindows(first.processId()) >= 0)
        QVERIFY(waitUntil([&] { return BraskoProcesses::screenWindows(first.processId()) == 1; }, 10000));
    first.kill();
    first.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
