// One instance per user and application folder: two starts of his give one, whatever their
// environment says of runtime or temporary folders; another user can neither take his channel
// nor stop his start; a start that cannot tell (an earlier one holds the channel and does not
// answer) says so in his language and ends at a termination signal, or with a failure once the
// box is closed; an ordinary user's second start ends while a leftover of root's in the shared
// temporary folder stays untouched.
#include "AppResources.h"
#include "BraskoProcesses.h"
#include "InstanceChannel.h"
#include "MessageBoxCustom.h"
#include "OtherUser.h"
#include "SingleInstanceApplication.h"
#include "TestSupport.h"
#include "XWindowTree.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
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

// The name of the channel in earlier versions: an abstract socket anyone could take first.
QString oldChannelName(const QString &appDir)
{
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(QFileInfo(appDir).canonicalFilePath()), QCryptographicHash::Sha256)
            .toHex();
    return QStringLiteral("Brasko_LocalServer-%1-%2").arg(geteuid()).arg(QString::fromLatin1(hash.left(16)));
}

// channel_holder run as the other user with args: true once it says it holds the name.
bool otherUserHolds(QProcess &p, const QStringList &args)
{
    OtherUser::prepare(p, binDir() + QStringLiteral("/channel_holder"), args);
    p.start();
    waitUntil([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, 10000);
    return p.readLine().trimmed() == "HOLDING";
}

// The visible windows of a process as xdotool finds them: title and place.
QList<QPair<QString, QRect>> windowsOf(qint64 pid)
{
    QList<QPair<QString, QRect>> windows;
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(5000);
    for (const QByteArray &id : search.readAllStandardOutput().split('\n')) {
        if (id.isEmpty())
            continue;
        QProcess name;
        name.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::fromLatin1(id)});
        name.waitForFinished(5000);
        QProcess place;
        place.start(QStringLiteral("xdotool"),
                    {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id)});
        place.waitForFinished(5000);
        QMap<QString, int> values;
        for (const QString &line : QString::fromLatin1(place.readAllStandardOutput()).split(QLatin1Char('\n')))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        windows.append({QString::fromUtf8(name.readAllStandardOutput().trimmed()),
                        QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                              values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")))});
    }
    return windows;
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void oneInstanceWhateverTheEnvironment_data();
    void oneInstanceWhateverTheEnvironment();
    void anotherUserCannotStopTheStart();
    void anotherUserTakesTheApplicationFoldersPlace();
    void placeInHomeOnlyWhenHisOwn_data();
    void placeInHomeOnlyWhenHisOwn();
    void undecidedStartTellsAndEndsAtSignal_data();
    void undecidedStartTellsAndEndsAtSignal();
    void stoppedFirstInstanceIsTold_data();
    void stoppedFirstInstanceIsTold();
    void leftoverOfAnotherUserLetsNoSecondStart();

private:
    // The program has claimed its channel: its first window (the start image) is up.
    static bool isUp(const QProcess &p);
    // The program on appDir as this user starts it: his environment without a runtime or
    // temporary folder, then the given variables.
    QProcess *start(const QString &appDir, const QStringList &variables, const QStringList &removed = {});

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

QProcess *TestSingleInstance::start(const QString &appDir, const QStringList &variables, const QStringList &removed)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : removed)
        env.remove(variable);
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
    // (No display to see it on fails the test: the wait runs out.)
    return BraskoProcesses::visibleWindows(p.processId()) > 0;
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
    QVERIFY2(waitUntil([&] { return isUp(*one); }, kWorkTimeoutMs), appLog(dir.path()).constData());
    QProcess *two = start(dir.path(), fill(second));
    QVERIFY2(two->waitForFinished(60000), "a second instance runs on the same folder");
    QCOMPARE(two->exitStatus(), QProcess::NormalExit);
    QCOMPARE(two->exitCode(), 0);
    QCOMPARE(one->state(), QProcess::Running);
    QVERIFY(!appLog(dir.path()).contains("Single-instance channel"));
    // The running one heard it: its whiteboard comes forward.
    if (BraskoProcesses::screenWindows(one->processId()) >= 0)
        QVERIFY(waitUntil([&] { return BraskoProcesses::screenWindows(one->processId()) == 1; }, 10000));
}

// Another user on the same machine holds the name earlier versions used for the channel and
// tries the channel itself, before and while this user's program runs: the program starts, his
// second start finds the first, and the other user neither holds nor hears anything of it.
void TestSingleInstance::anotherUserCannotStopTheStart()
{
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    TestAppDir dir;
    QVERIFY(writeUnreachableDeployment(dir.path()));
    // His application folder as an older run left it: others may enter and read it.
    QVERIFY(setMode(dir.path(), 0755));
    const QStringList folders = SingleInstanceApplication::channelFolders();
    const QString name = SingleInstanceApplication::channelName();
    QProcess oldName;
    QVERIFY(otherUserHolds(oldName, {QStringLiteral("abstract"), oldChannelName(dir.path())}));
    auto tryChannel = [&](const QString &mode) {
        QProcess other;
        other.setProcessChannelMode(QProcess::MergedChannels);
        OtherUser::prepare(other, binDir() + QStringLiteral("/channel_holder"), {mode, folders.first(), name});
        other.start();
        other.waitForFinished(10000);
        return other.readAllStandardOutput().trimmed();
    };
    QVERIFY(tryChannel(QStringLiteral("listen")).startsWith("cannot hold"));

    QProcess *one = start(dir.path(), {});
    QVERIFY2(waitUntil([&] { return isUp(*one); }, kWorkTimeoutMs), appLog(dir.path()).constData());
    QVERIFY(!appLog(dir.path()).contains("Single-instance channel"));
    QVERIFY(tryChannel(QStringLiteral("listen")).startsWith("cannot hold"));
    QCOMPARE(tryChannel(QStringLiteral("probe")),
             QStringLiteral("STATE %1 HOLDER 0").arg(int(InstanceChannel::Unavailable)).toLatin1());
    QProcess *two = start(dir.path(), {});
    QVERIFY2(two->waitForFinished(60000), "a second instance runs on the same folder");
    QCOMPARE(two->exitCode(), 0);
    QCOMPARE(one->state(), QProcess::Running);
    QCOMPARE(oldName.state(), QProcess::Running);
    oldName.closeWriteChannel();
    QVERIFY(oldName.waitForFinished(5000));
}

// The application folder is one anyone may write (a program folder shared on purpose) and
// another user took the channel's place in it first, holding a channel there: the start passes
// it over with a log line for a place of his own (his runtime folder or his home, never a name
// in /tmp anyone can take first), and his later starts, with a runtime folder or without, find
// it there.
void TestSingleInstance::anotherUserTakesTheApplicationFoldersPlace()
{
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    TestAppDir dir;
    QVERIFY(writeUnreachableDeployment(dir.path()));
    QVERIFY(setMode(dir.path(), 01777));
    QTemporaryDir home;
    QTemporaryDir run;
    QVERIFY(setMode(run.path(), 0700));
    const QString taken = SingleInstanceApplication::channelFolders().first();
    const QString name = SingleInstanceApplication::channelName();
    QProcess other;
    QVERIFY(otherUserHolds(other, {QStringLiteral("listen"), taken, name}));

    const QString homeVariable = QStringLiteral("HOME=") + home.path();
    QProcess *one = start(dir.path(), {homeVariable});
    QVERIFY2(waitUntil([&] { return isUp(*one); }, kWorkTimeoutMs), appLog(dir.path()).constData());
    QVERIFY2(appLog(dir.path()).contains(QStringLiteral("Single-instance channel place skipped: folder %1 does not "
                                                        "belong to this user\n")
                                             .arg(taken)
                                             .toUtf8()),
             appLog(dir.path()).constData());
    const QStringList own{QStringLiteral("/run/user/%1/brasko").arg(geteuid()),
                          home.filePath(QStringLiteral(".cache/brasko-instance"))};
    QCOMPARE(InstanceChannel::probe(own, name, 1000), InstanceChannel::HeldByThisUser);
    for (const QStringList &variables :
         {QStringList{homeVariable, QStringLiteral("XDG_RUNTIME_DIR=") + run.path()}, QStringList{homeVariable}}) {
        QProcess *later = start(dir.path(), variables);
        QVERIFY2(later->waitForFinished(60000), "a second instance runs on the same folder");
        QCOMPARE(later->exitCode(), 0);
    }
    QCOMPARE(one->state(), QProcess::Running);
    QVERIFY(!appLog(dir.path()).contains("not available"));
    // Nothing of his reached the other user's holder.
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(5000));
    QVERIFY(other.readAllStandardOutput().isEmpty());
}

void TestSingleInstance::placeInHomeOnlyWhenHisOwn_data()
{
    QTest::addColumn<bool>("his");
    QTest::newRow("his home") << true;
    QTest::newRow("HOME left at another user's folder") << false;
}

// The place in the home named by HOME is his only when the home is: nothing of his is made in a
// folder of another user's that HOME still names (as a switch of user may leave it).
void TestSingleInstance::placeInHomeOnlyWhenHisOwn()
{
    QFETCH(bool, his);
    QString why;
    if (!his && !OtherUser::available(&why))
        QSKIP(qPrintable(why));
    TestAppDir dir;
    QTemporaryDir home;
    if (!his)
        QVERIFY(OtherUser::give(home.path()));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QStringList folders = SingleInstanceApplication::channelFolders();
    qputenv("HOME", oldHome);
    QCOMPARE(folders.contains(home.filePath(QStringLiteral(".cache/brasko-instance"))), his);
    QCOMPARE(folders.first(), dir.filePath(QStringLiteral(".instance-%1").arg(geteuid())));
}

void TestSingleInstance::undecidedStartTellsAndEndsAtSignal_data()
{
    QTest::addColumn<QString>("language"); // LANG of his session
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("signalWhileShown"); // else while it waits for an answer, before the box
    QTest::newRow("Chinese, signal while the box shows") << "zh_CN.UTF-8"
                                                         << "信息" << true;
    QTest::newRow("English, signal while the box shows") << "en_US.UTF-8"
                                                         << "Information" << true;
    QTest::newRow("Chinese, signal before the box") << "zh_CN.UTF-8"
                                                    << "信息" << false;
}

// An earlier start of his holds the channel and does not answer (a stopped program): the new
// start cannot tell whether one runs, says so in a box in his language, and a termination
// signal (shutdown, logout) ends it, box or not.
void TestSingleInstance::undecidedStartTellsAndEndsAtSignal()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(bool, signalWhileShown);
    TestAppDir dir;
    QVERIFY(writeUnreachableDeployment(dir.path()));
    const QString folder = SingleInstanceApplication::channelFolders().first();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(setMode(folder, 0700));
    const int lock = ::open(QFile::encodeName(folder + QLatin1Char('/') + SingleInstanceApplication::channelName() +
                                              QStringLiteral(".lock"))
                                .constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(lock >= 0);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    QVERIFY(fcntl(lock, F_OFD_SETLK, &whole) == 0);

    QProcess *p = start(dir.path(), {QStringLiteral("LANG=") + language},
                        {QStringLiteral("LC_ALL"), QStringLiteral("LC_NUMERIC"), QStringLiteral("LC_MESSAGES"),
                         QStringLiteral("LANGUAGE")});
    const qint64 pid = p->processId();
    if (signalWhileShown) {
        const QByteArray refused = "Single-instance channel Brasko_LocalServer not available: held, but no answer "
                                   "within 5000 ms; this start ends\n";
        QVERIFY2(waitUntil([&] { return appLog(dir.path()).contains(refused); }, kWorkTimeoutMs),
                 appLog(dir.path()).constData());
        if (BraskoProcesses::visibleWindows(pid) >= 0) {
            QVERIFY(waitUntil([&] { return windowsOf(pid).size() == 1; }, kWorkTimeoutMs));
            const auto box = windowsOf(pid).first();
            QVERIFY2(box.first.startsWith(title), qPrintable(box.first));
            QVERIFY(!x11grabPainted([&] { return box.second; }, QStringLiteral("start_refused_") + language.left(2),
                                    kWorkTimeoutMs)
                         .isNull());
        }
        QTest::qWait(500);
        QCOMPARE(p->state(), QProcess::Running);
    } else {
        // It asks the channel: the lock beside it is open, the answer not yet given up on.
        const QString lockPath = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') +
                                 SingleInstanceApplication::channelName() + QStringLiteral(".lock");
        QVERIFY(waitUntil(
            [&] {
                const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
                for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
                    if (fd.symLinkTarget() == lockPath)
                        return true;
                }
                return false;
            },
            15000));
    }
    QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
    QVERIFY2(p->waitForFinished(10000), "the start goes on after a termination signal");
    // It ended as a refused start, through its own quit: no box waits for anyone.
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 1);
    QVERIFY(appLog(dir.path()).contains("signal 15 received, quitting"));
    // It set up nothing of an instance.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("config.ini"))));
    ::close(lock);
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
    QVERIFY2(waitUntil([&] { return isUp(first); }, kWorkTimeoutMs), appLog(appDir).constData());
    QProcess second;
    QVERIFY(start(second));
    QVERIFY2(second.waitForFinished(60000), appLog(appDir).constData());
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

void TestSingleInstance::stoppedFirstInstanceIsTold_data()
{
    QTest::addColumn<QString>("language"); // LANG of his session
    QTest::addColumn<QString>("title");
    QTest::newRow("Chinese") << "zh_CN.UTF-8"
                             << "信息";
    QTest::newRow("English") << "en_US.UTF-8"
                             << "Information";
}

// His first Brasko is stopped (SIGSTOP: it holds the channel, and the kernel still takes
// connections for it): a second start says in a box, in his language, that it cannot tell, and
// ends with a failure once he closes the box with its button; once the first runs again, a
// start is answered by it and ends quietly.
void TestSingleInstance::stoppedFirstInstanceIsTold()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    // The box's size and the place of its button, as the program lays it out.
    AppResources::initResources();
    QFile styleSheet(QStringLiteral(":/resources/qss/default.qss"));
    QVERIFY(styleSheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    QSize boxSize;
    int okY = 0;
    {
        MessageBoxCustom layout;
        layout.setAttribute(Qt::WA_DontShowOnScreen);
        layout.show();
        boxSize = layout.size();
        auto *ok = layout.findChild<QAbstractButton *>(QStringLiteral("btn_ok"));
        QVERIFY(ok);
        okY = ok->mapTo(&layout, ok->rect().center()).y();
    }

    TestAppDir dir;
    QVERIFY(writeUnreachableDeployment(dir.path()));
    const QStringList session{QStringLiteral("LANG=") + language};
    const QStringList removed{QStringLiteral("LC_ALL"), QStringLiteral("LC_MESSAGES"), QStringLiteral("LANGUAGE")};
    QProcess *first = start(dir.path(), session, removed);
    QVERIFY2(waitUntil([&] { return isUp(*first); }, kWorkTimeoutMs), appLog(dir.path()).constData());
    const QStringList folders = SingleInstanceApplication::channelFolders();
    const QString name = SingleInstanceApplication::channelName();
    QVERIFY(waitUntil([&] { return InstanceChannel::probe(folders, name, 5000) == InstanceChannel::HeldByThisUser; },
                      60000));
    QVERIFY(::kill(pid_t(first->processId()), SIGSTOP) == 0);

    QProcess *second = start(dir.path(), session, removed);
    const qint64 pid = second->processId();
    QPair<QString, QRect> box;
    QVERIFY2(waitUntil(
                 [&] {
                     const auto windows = windowsOf(pid);
                     if (windows.size() != 1 || windows.first().second.size() != boxSize)
                         return false;
                     box = windows.first();
                     return true;
                 },
                 60000),
             appLog(dir.path()).constData());
    QVERIFY2(box.first.startsWith(title), qPrintable(box.first));
    QVERIFY(appLog(dir.path()).contains("Single-instance channel Brasko_LocalServer not available: held, but no answer "
                                        "within 5000 ms; this start ends\n"));
    // Clicked once painted: a box found before it is painted may miss the click.
    QVERIFY(!x11grabPainted(
                 [&] {
                     const auto windows = windowsOf(pid);
                     if (windows.size() == 1)
                         box = windows.first();
                     return box.second;
                 },
                 QStringLiteral("start_stopped_first_") + language.left(2), kWorkTimeoutMs)
                 .isNull());
    QCOMPARE(second->state(), QProcess::Running);
    QVERIFY(runXdotool({QStringLiteral("mousemove"), QString::number(box.second.center().x()),
                        QString::number(box.second.top() + okY), QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY2(second->waitForFinished(60000), "the start goes on after its box was closed");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 1);

    // Running again, the first answers: a later start ends quietly and brings it forward.
    QVERIFY(::kill(pid_t(first->processId()), SIGCONT) == 0);
    QProcess *third = start(dir.path(), session, removed);
    QVERIFY2(third->waitForFinished(60000), "a third start runs beside the first");
    QCOMPARE(third->exitStatus(), QProcess::NormalExit);
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(waitUntil([&] { return BraskoProcesses::screenWindows(first->processId()) == 1; }, 30000));
}

QTEST_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
