// One instance per user and application folder: two starts of his give one, whatever their
// environment says of runtime or temporary folders; a channel another user took first lets
// no instance of his run unnoticed (every start is refused and says so); an ordinary user's
// second start ends while a leftover of root's in the shared temporary folder stays untouched.
#include "BraskoProcesses.h"
#include "InstanceChannel.h"
#include "OtherUser.h"
#include "SingleInstanceApplication.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {
bool setMode(const QString &path, mode_t mode)
{
    return chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A socket file nobody listens on any more, as an instance that did not end cleanly left it.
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

const QByteArray kRefusedByOtherUser = "Single-instance channel Brasko_LocalServer not available: held by a program of "
                                       "user %1; this start ends\n";
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void oneInstanceWhateverTheEnvironment_data();
    void oneInstanceWhateverTheEnvironment();
    void channelOfAnotherUserLetsNoInstanceRun();
    void leftoverOfAnotherUserLetsNoSecondStart();

private:
    // The program has claimed its channel: its first window (the start image) is up.
    static bool isUp(const QProcess &p);
    // The program on appDir as this user starts it: his environment without a runtime or
    // temporary folder, then the given variables.
    QProcess *start(const QString &appDir, const QStringList &variables);

    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestSingleInstance::cleanup()
{
    for (auto &p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    m_processes.clear();
}

QProcess *TestSingleInstance::start(const QString &appDir, const QStringList &variables)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("TMPDIR"));
    env.insert(QStringLiteral("BRASKO_APP_DIR"), appDir);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), appDir + QStringLiteral("/xdg-config"));
    if (env.value(QStringLiteral("DISPLAY")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &variable : variables)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    auto *p = new QProcess;
    m_processes.emplace_back(p);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(binDir() + QStringLiteral("/Brasko"), QStringList());
    p->waitForStarted(5000);
    return p;
}

bool TestSingleInstance::isUp(const QProcess &p)
{
    const int windows = BraskoProcesses::visibleWindows(p.processId());
    if (windows >= 0)
        return windows > 0;
    // Without a display to see it: long enough for a start to reach its channel.
    QTest::qWait(3000);
    return p.state() == QProcess::Running;
}

void TestSingleInstance::oneInstanceWhateverTheEnvironment_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    // Folders of his: a runtime folder and two temporary ones.
    QTest::newRow("runtime folder, then none") << QStringList{"XDG_RUNTIME_DIR=run"} << QStringList();
    QTest::newRow("no runtime folder, then one") << QStringList() << QStringList{"XDG_RUNTIME_DIR=run"};
    QTest::newRow("two temporary folders") << QStringList{"TMPDIR=tmp1"} << QStringList{"TMPDIR=tmp2"};
}

void TestSingleInstance::oneInstanceWhateverTheEnvironment()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    TestAppDir dir;
    QVERIFY(writeUnreachableDeployment(dir.path()));
    for (const char *name : {"run", "tmp1", "tmp2"}) {
        QVERIFY(QDir().mkpath(dir.filePath(QLatin1String(name))));
        QVERIFY(setMode(dir.filePath(QLatin1String(name)), 0700));
    }
    auto fill = [&dir](QStringList variables) {
        for (QString &v : variables)
            v = v.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + dir.filePath(v.section(QLatin1Char('='), 1));
        return variables;
    };

    QProcess *one = start(dir.path(), fill(first));
    QVERIFY2(waitUntil([&] { return isUp(*one); }, 15000), appLog(dir.path()).constData());
    QProcess *two = start(dir.path(), fill(second));
    QVERIFY2(two->waitForFinished(10000), "a second instance runs on the same folder");
    QCOMPARE(two->exitStatus(), QProcess::NormalExit);
    QCOMPARE(two->exitCode(), 0);
    QCOMPARE(one->state(), QProcess::Running);
    QVERIFY(!appLog(dir.path()).contains("Single-instance channel"));
    // The running one heard it: its whiteboard comes forward.
    if (BraskoProcesses::screenWindows(one->processId()) >= 0)
        QVERIFY(waitUntil([&] { return BraskoProcesses::screenWindows(one->processId()) == 1; }, 10000));
}

void TestSingleInstance::channelOfAnotherUserLetsNoInstanceRun()
{
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    TestAppDir dir;
    QVERIFY(writeUnreachableDeployment(dir.path()));
    // Another user holds the name of this user's channel on this folder before any start.
    QProcess holder;
    OtherUser::prepare(holder, binDir() + QStringLiteral("/channel_holder"),
                       {QStringLiteral("listen"), SingleInstanceApplication::channelName()});
    holder.start();
    QVERIFY(waitUntil([&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, 10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("HOLDING"));

    const QByteArray refused = QString::fromLatin1(kRefusedByOtherUser).arg(OtherUser::uid()).toUtf8();
    for (int i = 1; i <= 2; ++i) {
        QProcess *p = start(dir.path(), {});
        QVERIFY2(waitUntil([&] { return appLog(dir.path()).count(refused) == i; }, 15000),
                 appLog(dir.path()).constData());
        // It tells why in a box, its only window, and has not set up the folder as an instance does.
        const qint64 pid = p->processId();
        if (BraskoProcesses::visibleWindows(pid) >= 0) {
            QVERIFY(waitUntil([&] { return BraskoProcesses::visibleWindows(pid) == 1; }, 10000));
            QTest::qWait(1500);
            QCOMPARE(BraskoProcesses::visibleWindows(pid), 1);
            QCOMPARE(BraskoProcesses::screenWindows(pid), 0);
        }
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("config.ini"))));
    }
    QCOMPARE(holder.state(), QProcess::Running);
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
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
    QVERIFY2(waitUntil([&] { return isUp(first); }, 15000), appLog(appDir).constData());
    QProcess second;
    QVERIFY(start(second));
    QVERIFY2(second.waitForFinished(10000), appLog(appDir).constData());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    // Root's leftover is left alone.
    QVERIFY(QFileInfo::exists(leftover));
    QVERIFY(!appLog(appDir).contains("Single-instance channel"));
    // The running instance brings its whiteboard forward.
    if (BraskoProcesses::screenWindows(first.processId()) >= 0)
        QVERIFY(waitUntil([&] { return BraskoProcesses::screenWindows(first.processId()) == 1; }, 10000));
    first.kill();
    first.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
