// The channel between the starts of one user: a later start of his is answered and heard, a
// holder that ended or was killed leaves nothing that stops the next one, one that is stopped or
// never takes the connection is told from a running one, its folder is his alone, and another
// user can neither take it, nor answer on it, nor pass for him.
#include "InstanceChannel.h"
#include "OtherUser.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QString kBase = QStringLiteral("Brasko_ChannelTest");

// channel_holder run as the other user (or as this one); "HOLDING" read when it holds the name.
bool startHolder(QProcess &p, const QStringList &args, bool otherUser = true)
{
    if (otherUser)
        OtherUser::prepare(p, binDir() + QStringLiteral("/channel_holder"), args);
    else
        p.setProgram(binDir() + QStringLiteral("/channel_holder"));
    if (!otherUser)
        p.setArguments(args);
    p.start();
    return p.waitForStarted(5000);
}

QByteArray firstLine(QProcess &p)
{
    waitUntil([&p] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, 10000);
    return p.readLine().trimmed();
}

// A later start's look at the channel, made from a thread of its own while this thread's event
// loop runs, so that a holder of this process answers it as a running program does.
InstanceChannel::State probeAnswered(const QStringList &folders, const QString &name, int waitMs)
{
    auto later = std::async(std::launch::async, [=] { return InstanceChannel::probe(folders, name, waitMs); });
    while (later.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return later.get();
}

// The same for a claim that finds the holder (one that listens must be made on this thread).
InstanceChannel::State claimAnswered(InstanceChannel &channel, const QStringList &folders, const QString &name)
{
    auto later = std::async(std::launch::async, [&] { return channel.claim(folders, name, 5000); });
    while (later.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return later.get();
}

// The lock of the channel name in folder, held as a holder holds it; its descriptor (-1 when
// it cannot be had).
int holdLock(const QString &folder, const QString &name)
{
    const int lock = ::open(QFile::encodeName(folder + QLatin1Char('/') + name + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    if (lock >= 0 && fcntl(lock, F_OFD_SETLK, &whole) != 0) {
        ::close(lock);
        return -1;
    }
    return lock;
}

// A socket listening on the channel name in folder that never takes a connection (the kernel
// still completes each one into its queue); its descriptor.
int listenSilently(const QString &folder, const QString &name)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    if (size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 8) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A private folder of the other user's at path.
bool makeHisFolder(const QString &path)
{
    return QDir().mkpath(path) && chmod(QFile::encodeName(path).constData(), 0700) == 0 && OtherUser::give(path);
}

// Type and mode of what stands at path (0 when nothing does).
mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// A holder as only root could place one in another user's folder: the lock held, a socket
// listening; its descriptors in *fds.
bool holdAsRoot(const QString &folder, const QString &name, int fds[2])
{
    fds[0] = ::open(QFile::encodeName(folder + QLatin1Char('/') + name + QStringLiteral(".lock")).constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    if (fds[0] < 0 || fcntl(fds[0], F_OFD_SETLK, &whole) != 0 || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    fds[1] = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Open to him, so that his start reaches it.
    return fds[1] >= 0 && bind(fds[1], reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
           chmod(path.constData(), 0666) == 0 && listen(fds[1], 8) == 0;
}

// A connection of this process (root) to the socket at path; true when it connected.
bool connectAsRoot(const QString &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    memcpy(address.sun_path, name.constData(), qMin(size_t(name.size()), sizeof address.sun_path - 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}
} // namespace

class TestInstanceChannel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void laterClaimOfThisUserIsAnsweredAndHeard();
    void killedHolderLeavesNothingInTheWay();
    void holderThatDoesNotAnswer_data();
    void holderThatDoesNotAnswer();
    void nameIsTheFolders();
    void folderIsHisAlone_data();
    void folderIsHisAlone();
    void anotherUserCanNeitherHoldNorAnswer();
    void anotherUsersChannelIsNotTrusted();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_name;
};

void TestInstanceChannel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    m_folder = m_dir->filePath(QStringLiteral("channel"));
    m_name = InstanceChannel::name(kBase, m_dir->path());
}

void TestInstanceChannel::laterClaimOfThisUserIsAnsweredAndHeard()
{
    QCOMPARE(InstanceChannel::probe({m_folder}, m_name, 200), InstanceChannel::Free);
    InstanceChannel first;
    QCOMPARE(first.claim({m_folder}, m_name, 1000), InstanceChannel::Listening);
    QVERIFY(first.isListening());
    QCOMPARE(first.folder(), m_folder);
    QSignalSpy heard(&first, &InstanceChannel::newConnection);

    InstanceChannel second;
    QCOMPARE(claimAnswered(second, {m_folder}, m_name), InstanceChannel::HeldByThisUser);
    QCOMPARE(second.holderUid(), uint(geteuid()));
    QVERIFY(!second.isListening());
    QCOMPARE(heard.count(), 1);
    QVERIFY(first.takePendingConnections());
    QVERIFY(!first.takePendingConnections());

    // Many starts never fill the queue: each connection is taken, answered and closed.
    for (int i = 0; i < 300; ++i)
        QCOMPARE(probeAnswered({m_folder}, m_name, 5000), InstanceChannel::HeldByThisUser);
    QCOMPARE(heard.count(), 301);

    // A start while the holder runs no event loop yet (its window still being made) is answered
    // once the holder takes what waits.
    QVERIFY(first.takePendingConnections());
    auto early = std::async(std::launch::async, [this] { return InstanceChannel::probe({m_folder}, m_name, 20000); });
    QElapsedTimer waited;
    waited.start();
    while (!first.takePendingConnections() && waited.elapsed() < 20000)
        usleep(2000);
    QCOMPARE(early.get(), InstanceChannel::HeldByThisUser);
    QCOMPARE(heard.count(), 301);

    // A holder that ended leaves nothing that stops the next one.
    first.close();
    QVERIFY(!QFileInfo::exists(m_folder + QLatin1Char('/') + m_name));
    QCOMPARE(InstanceChannel::probe({m_folder}, m_name, 200), InstanceChannel::Free);
    InstanceChannel third;
    QCOMPARE(third.claim({m_folder}, m_name, 1000), InstanceChannel::Listening);
}

void TestInstanceChannel::killedHolderLeavesNothingInTheWay()
{
    QProcess holder;
    QVERIFY(startHolder(holder, {QStringLiteral("listen"), m_folder, m_name}, false));
    QCOMPARE(firstLine(holder), QByteArray("HOLDING"));
    QCOMPARE(InstanceChannel::probe({m_folder}, m_name, 5000), InstanceChannel::HeldByThisUser);
    QCOMPARE(firstLine(holder), QByteArray("HEARD"));
    QVERIFY(::kill(pid_t(holder.processId()), SIGKILL) == 0);
    QVERIFY(holder.waitForFinished(5000));
    // Its socket is still there, its lock went with it.
    QVERIFY(QFileInfo::exists(m_folder + QLatin1Char('/') + m_name));
    QCOMPARE(InstanceChannel::probe({m_folder}, m_name, 200), InstanceChannel::Free);
    InstanceChannel next;
    QCOMPARE(next.claim({m_folder}, m_name, 1000), InstanceChannel::Listening);
    QCOMPARE(probeAnswered({m_folder}, m_name, 5000), InstanceChannel::HeldByThisUser);
}

void TestInstanceChannel::holderThatDoesNotAnswer_data()
{
    QTest::addColumn<QString>("holder");
    // An earlier start of his holds the channel's lock and never listens.
    QTest::newRow("lock held, nobody listens") << "lock";
    // It listens, but never takes a connection: the kernel completes them all the same.
    QTest::newRow("listening, taking nothing") << "silent";
    // A program of his that holds it was stopped (SIGSTOP): it answers again once continued.
    QTest::newRow("holder stopped") << "stopped";
}

void TestInstanceChannel::holderThatDoesNotAnswer()
{
    QFETCH(QString, holder);
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(chmod(QFile::encodeName(m_folder).constData(), 0700) == 0);
    int lock = -1;
    int silent = -1;
    QProcess stopped;
    if (holder == QLatin1String("stopped")) {
        QVERIFY(startHolder(stopped, {QStringLiteral("listen"), m_folder, m_name}, false));
        QCOMPARE(firstLine(stopped), QByteArray("HOLDING"));
        QVERIFY(::kill(pid_t(stopped.processId()), SIGSTOP) == 0);
    } else {
        lock = holdLock(m_folder, m_name);
        QVERIFY(lock >= 0);
        if (holder == QLatin1String("silent")) {
            silent = listenSilently(m_folder, m_name);
            QVERIFY(silent >= 0);
        }
    }
    InstanceChannel channel;
    QCOMPARE(channel.claim({m_folder}, m_name, 300), InstanceChannel::NotAnswering);
    QVERIFY(!channel.isListening());
    QCOMPARE(InstanceChannel::probe({m_folder}, m_name, 200), InstanceChannel::NotAnswering);
    if (stopped.state() == QProcess::Running) {
        QVERIFY(::kill(pid_t(stopped.processId()), SIGCONT) == 0);
        QCOMPARE(InstanceChannel::probe({m_folder}, m_name, 5000), InstanceChannel::HeldByThisUser);
        stopped.closeWriteChannel();
        QVERIFY(stopped.waitForFinished(10000));
    } else {
        if (silent >= 0)
            ::close(silent);
        ::close(lock);
    }
    QCOMPARE(channel.claim({m_folder}, m_name, 300), InstanceChannel::Listening);
}

void TestInstanceChannel::nameIsTheFolders()
{
    const QString folder = m_dir->filePath(QStringLiteral("app"));
    const QString link = m_dir->filePath(QStringLiteral("link"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::link(folder, link));
    // One folder by any of its paths; another folder has another channel.
    QCOMPARE(InstanceChannel::name(kBase, link), InstanceChannel::name(kBase, folder));
    QCOMPARE(InstanceChannel::name(kBase, folder + QStringLiteral("/.")), InstanceChannel::name(kBase, folder));
    QVERIFY(InstanceChannel::name(kBase, m_dir->path()) != InstanceChannel::name(kBase, folder));
    QVERIFY(InstanceChannel::name(kBase, folder).startsWith(kBase + QLatin1Char('-')));
}

void TestInstanceChannel::folderIsHisAlone_data()
{
    // What stands at the first folder before the claim; the claim then uses the first or the
    // second folder, the first passed over for the reason given. Once what stood in the way is
    // gone, a later start still finds the holder where it is.
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("used"); // 1, 2
    QTest::addColumn<QString>("skipped");
    QTest::newRow("nothing: made") << "" << 1 << "";
    QTest::newRow("his own, others may enter: made private") << "0755" << 1 << "";
    QTest::newRow("a link to a private folder of his") << "link" << 2 << "is not a folder";
    QTest::newRow("a plain file") << "file" << 2 << "is not a folder";
    QTest::newRow("another user's folder") << "other" << 2 << "does not belong to this user";
    QTest::newRow("another user's folder, his holder in it") << "other holding" << 2
                                                              << "does not belong to this user";
    QTest::newRow("others may write the folder above") << "shared parent" << 2 << "others may move";
}

void TestInstanceChannel::folderIsHisAlone()
{
    QFETCH(QString, first);
    QFETCH(int, used);
    QFETCH(QString, skipped);
    // The second folder lies where only this user may write.
    const QString own = m_dir->filePath(QStringLiteral("own"));
    QVERIFY(QDir().mkpath(own));
    const QString second = own + QStringLiteral("/second");
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QProcess holder;
    if (first == QLatin1String("0755")) {
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(chmod(QFile::encodeName(m_folder).constData(), 0755) == 0);
    } else if (first == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0);
        QVERIFY(QFile::link(elsewhere, m_folder));
    } else if (first == QLatin1String("file")) {
        QVERIFY(writeFile(m_folder, "x"));
    } else if (first.startsWith(QLatin1String("other"))) {
        QString why;
        if (!OtherUser::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(makeHisFolder(m_folder));
        if (first == QLatin1String("other holding")) {
            QVERIFY(startHolder(holder, {QStringLiteral("listen"), m_folder, m_name}));
            QCOMPARE(firstLine(holder), QByteArray("HOLDING"));
        }
    } else if (first == QLatin1String("shared parent")) {
        QVERIFY(chmod(QFile::encodeName(m_dir->path()).constData(), 0777) == 0);
    }
    const QStringList folders{m_folder, second};
    InstanceChannel channel;
    QCOMPARE(channel.claim(folders, m_name, 1000), InstanceChannel::Listening);
    const QString folder = used == 1 ? m_folder : second;
    QCOMPARE(channel.folder(), folder);
    QCOMPARE(channel.skipped().size(), used - 1);
    if (used == 2)
        QVERIFY2(channel.skipped().first().contains(skipped), qPrintable(channel.skipped().first()));
    QCOMPARE(modeOf(folder), mode_t(S_IFDIR | 0700));
    QVERIFY(S_ISSOCK(modeOf(folder + QLatin1Char('/') + m_name)));
    // A later start finds it the same way.
    QCOMPARE(probeAnswered(folders, m_name, 5000), InstanceChannel::HeldByThisUser);
    if (first == QLatin1String("link"))
        QVERIFY(QDir(elsewhere).isEmpty());
    if (used == 1)
        return;
    // What stood in the way goes (his holder ends, his folder is removed, the folder above is
    // closed again): a later start still finds this one, and starts no second one in the first.
    if (holder.state() != QProcess::NotRunning) {
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(5000));
        QVERIFY(holder.readAllStandardOutput().isEmpty());
    }
    if (first == QLatin1String("shared parent"))
        QVERIFY(chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    else
        QVERIFY(QFileInfo(m_folder).isDir() && !QFileInfo(m_folder).isSymLink() ? QDir(m_folder).removeRecursively()
                                                                                : QFile::remove(m_folder));
    InstanceChannel later;
    QCOMPARE(claimAnswered(later, folders, m_name), InstanceChannel::HeldByThisUser);
    QCOMPARE(later.folder(), second);
    QVERIFY(!QFileInfo::exists(m_folder + QLatin1Char('/') + m_name));
}

// His road to the channel of this user: he can neither take the name first nor answer on it,
// whatever he tries in the folder's parent; the name he could take (the abstract one of earlier
// versions) is not the channel.
void TestInstanceChannel::anotherUserCanNeitherHoldNorAnswer()
{
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    // The parent is shared, as a program folder anyone may write.
    QVERIFY(chmod(QFile::encodeName(m_dir->path()).constData(), 01777) == 0);
    InstanceChannel channel;
    QCOMPARE(channel.claim({m_folder}, m_name, 1000), InstanceChannel::Listening);
    QSignalSpy heard(&channel, &InstanceChannel::newConnection);
    QCOMPARE(modeOf(m_folder), mode_t(S_IFDIR | 0700));

    QProcess holder;
    QVERIFY(startHolder(holder, {QStringLiteral("listen"), m_folder, m_name}));
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitCode(), 1);
    QVERIFY(holder.readAllStandardOutput().startsWith("cannot hold"));
    QProcess prober;
    QVERIFY(startHolder(prober, {QStringLiteral("probe"), m_folder, m_name}));
    QVERIFY(prober.waitForFinished(10000));
    QCOMPARE(prober.readAllStandardOutput().trimmed(),
             QStringLiteral("STATE %1 HOLDER 0").arg(int(InstanceChannel::Unavailable)).toLatin1());
    // The channel stays this user's and heard nothing of him.
    QCOMPARE(probeAnswered({m_folder}, m_name, 5000), InstanceChannel::HeldByThisUser);
    QCOMPARE(heard.count(), 1);
}

// Both ends check who the other is: a holder of another user in this user's folder (only root
// could place one) is not taken for his own, and a connection of another user (root may reach
// any socket) is not heard.
void TestInstanceChannel::anotherUsersChannelIsNotTrusted()
{
    QString why;
    if (!OtherUser::available(&why))
        QSKIP(qPrintable(why));
    QVERIFY(makeHisFolder(m_folder));
    // "This user" is nobody here, the other is root.
    int fds[2] = {-1, -1};
    QVERIFY(holdAsRoot(m_folder, m_name, fds));
    QProcess his;
    QVERIFY(startHolder(his, {QStringLiteral("probe"), m_folder, m_name}));
    QVERIFY(his.waitForFinished(10000));
    QCOMPARE(his.readAllStandardOutput().trimmed(),
             QStringLiteral("STATE %1 HOLDER 0").arg(int(InstanceChannel::HeldByOtherUser)).toLatin1());
    ::close(fds[0]);
    ::close(fds[1]);

    QProcess holder;
    QVERIFY(startHolder(holder, {QStringLiteral("listen"), m_folder, m_name}));
    QCOMPARE(firstLine(holder), QByteArray("HOLDING"));
    QVERIFY(connectAsRoot(m_folder + QLatin1Char('/') + m_name));
    QProcess again;
    QVERIFY(startHolder(again, {QStringLiteral("probe"), m_folder, m_name}));
    QVERIFY(again.waitForFinished(10000));
    QCOMPARE(again.readAllStandardOutput().trimmed(), QStringLiteral("STATE %1 HOLDER %2")
                                                          .arg(int(InstanceChannel::HeldByThisUser))
                                                          .arg(OtherUser::uid())
                                                          .toLatin1());
    // His own start is heard once; root's, which came first, not at all.
    QCOMPARE(firstLine(holder), QByteArray("HEARD"));
    QTest::qWait(200);
    QVERIFY(!holder.canReadLine());
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "test_instancechannel.moc"
