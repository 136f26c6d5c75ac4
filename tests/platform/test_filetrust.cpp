// Whose a path is: a program root may run (not one on a filesystem a user brings), a folder for
// the user's own sockets, the program's folder as the user's alone.
#include "FileTrust.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
bool setMode(const QString &path, mode_t mode)
{
    return chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool giveAway(const QString &path)
{
    const passwd *other = getpwnam("nobody");
    return other && lchown(QFile::encodeName(path).constData(), other->pw_uid, other->pw_gid) == 0;
}
} // namespace

class TestFileTrust : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void onlyRootMayChange_data();
    void onlyRootMayChange();
    void userFilesystem_data();
    void userFilesystem();
    void folders_data();
    void folders();
    void makeOwnPrivateFolder();
    void onlyUserMayChange_data();
    void onlyUserMayChange();
    void openRegularFile_data();
    void openRegularFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;             // a folder of root's that only root writes
    FileTrust::Mounts m_mounts; // the test's own: its folder on a fixed disk
};

void TestFileTrust::init()
{
    if (!FileTrust::runningAsRoot())
        QSKIP("not root: these cases hand files to another user");
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->filePath(QStringLiteral("trusted"));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/program")));
    QVERIFY(setMode(m_dir->path(), 0755));
    QVERIFY(QFile(m_root + QStringLiteral("/program/tool")).open(QIODevice::WriteOnly));
    QVERIFY(setMode(m_root + QStringLiteral("/program/tool"), 0755));
    m_mounts.table = m_dir->filePath(QStringLiteral("mountinfo"));
    m_mounts.blockDevices = m_dir->filePath(QStringLiteral("sys/dev/block"));
    QVERIFY(writeMountTable(m_mounts.table, {{QStringLiteral("/"), QStringLiteral("rw,relatime")},
                                             {m_dir->path(), QStringLiteral("rw,relatime")}}));
    QVERIFY(QDir().mkpath(m_mounts.blockDevices));
}

void TestFileTrust::onlyRootMayChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason"); // empty: trusted
    QTest::newRow("root's, written by root only") << ""
                                                  << "";
    QTest::newRow("read-only for root as well") << "chmod tool 0500"
                                                << "";
    QTest::newRow("folder above others may write, sticky") << "chmod trusted 01777"
                                                           << "";
    QTest::newRow("the file of another user") << "chown tool"
                                              << "%1/program/tool does not belong to root";
    QTest::newRow("the file others may write") << "chmod tool 0757"
                                               << "others than root may write %1/program/tool";
    QTest::newRow("the file its group may write") << "chmod tool 0775"
                                                  << "others than root may write %1/program/tool";
    QTest::newRow("its folder of another user") << "chown program"
                                                << "folder %1/program does not belong to root";
    QTest::newRow("its folder others may write") << "chmod program 0777"
                                                 << "others than root may write folder %1/program";
    QTest::newRow("its folder others may write, sticky") << "chmod program 01777"
                                                         << "others than root may write folder %1/program";
    QTest::newRow("folder above others may write") << "chmod trusted 0777"
                                                   << "others than root may write folder %1";
    QTest::newRow("folder above of another user") << "chown trusted"
                                                  << "folder %1 does not belong to root";
    // A link is refused wherever it lies, whatever it leads to: it is checked as it stands.
    QTest::newRow("a link to a file others may write") << "link to open"
                                                       << "%1/program/tool is a link";
    QTest::newRow("a link to a file of root's") << "link to root's"
                                                << "%1/program/tool is a link";
    QTest::newRow("its folder a link to a folder of root's") << "folder link"
                                                             << "%1/program is a link";
    QTest::newRow("a folder above a link to a folder of root's") << "above link"
                                                                 << "%1 is a link";
    QTest::newRow("named through ..") << "through .."
                                      << "%1/program/../program/tool is not a plain absolute path";
    QTest::newRow("a folder") << "folder"
                              << "%1/program/tool is not a regular file";
    QTest::newRow("missing") << "remove"
                             << "%1/program/tool cannot be examined: ";
}

void TestFileTrust::onlyRootMayChange()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    const QStringList parts = change.split(QLatin1Char(' '));
    const QString tool = m_root + QStringLiteral("/program/tool");
    auto target = [&](const QString &name) {
        return name == QLatin1String("tool")      ? tool
               : name == QLatin1String("program") ? m_root + QStringLiteral("/program")
                                                  : m_root;
    };
    if (parts[0] == QLatin1String("chmod")) {
        QVERIFY(setMode(target(parts[1]), mode_t(parts[2].toUInt(nullptr, 8))));
    } else if (parts[0] == QLatin1String("chown")) {
        QVERIFY(giveAway(target(parts[1])));
    } else if (change == QLatin1String("link to open")) {
        const QString open = m_root + QStringLiteral("/open");
        QVERIFY(QFile(open).open(QIODevice::WriteOnly));
        QVERIFY(setMode(open, 0777));
        QVERIFY(QFile::remove(tool));
        QVERIFY(QFile::link(open, tool));
    } else if (change == QLatin1String("link to root's")) {
        QVERIFY(QFile::rename(tool, m_root + QStringLiteral("/program/real")));
        QVERIFY(QFile::link(m_root + QStringLiteral("/program/real"), tool));
    } else if (change == QLatin1String("folder link")) {
        QVERIFY(QDir().rename(m_root + QStringLiteral("/program"), m_root + QStringLiteral("/real")));
        QVERIFY(QFile::link(m_root + QStringLiteral("/real"), m_root + QStringLiteral("/program")));
    } else if (change == QLatin1String("above link")) {
        QVERIFY(QDir().rename(m_root, m_dir->filePath(QStringLiteral("real"))));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("real")), m_root));
    } else if (change == QLatin1String("folder")) {
        QVERIFY(QFile::remove(tool));
        QVERIFY(QDir().mkpath(tool));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(tool));
    }
    const QString asked =
        change == QLatin1String("through ..") ? m_root + QStringLiteral("/program/../program/tool") : tool;
    // Every case but the missing one still leads to an existing file.
    QCOMPARE(QFileInfo::exists(asked), change != QLatin1String("remove"));
    QString why = QStringLiteral("unset");
    QCOMPARE(FileTrust::onlyRootMayChange(asked, &why, m_mounts), reason.isEmpty());
    if (reason.isEmpty())
        QCOMPARE(why, QString());
    else
        QVERIFY2(why.startsWith(reason.arg(m_root)), qPrintable(why));
}

void TestFileTrust::userFilesystem_data()
{
    // How the program's filesystem is mounted, and what /sys says of its device: "<path below
    // sys/devices> [removable] [partition] [over <the device it maps>]".
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason"); // empty: trusted
    QTest::newRow("a fixed disk") << "rw,relatime"
                                  << "pci0/block/vda"
                                  << "";
    QTest::newRow("no block device (memory, overlay)") << "rw"
                                                       << ""
                                                       << "";
    QTest::newRow("mounted nosuid (as a stick is)") << "rw,nosuid,nodev,relatime"
                                                    << "pci0/block/vda"
                                                    << "%1 lies on a filesystem mounted nosuid";
    QTest::newRow("mounted nodev") << "rw,nodev"
                                   << ""
                                   << "%1 lies on a filesystem mounted nodev";
    QTest::newRow("a loop device (an image file)") << "rw,relatime"
                                                   << "virtual/block/loop0 loop"
                                                   << "%1 lies on a loop device";
    QTest::newRow("a removable disk") << "rw"
                                      << "pci0/block/sdb removable"
                                      << "%1 lies on a removable device";
    QTest::newRow("a partition of a removable disk") << "rw"
                                                     << "pci0/block/sdb/sdb1 removable partition"
                                                     << "%1 lies on a removable device";
    QTest::newRow("a USB disk that says it is fixed") << "rw"
                                                      << "pci0/usb1/1-1/1-1:1.0/block/sdc/sdc1 partition"
                                                      << "%1 lies on a USB device";
    QTest::newRow("an encrypted volume on a USB disk") << "rw"
                                                       << "virtual/block/dm-0 over pci0/usb1/1-1/block/sdc/sdc1"
                                                       << "%1 lies on a USB device";
    QTest::newRow("an encrypted volume on a fixed disk") << "rw"
                                                         << "virtual/block/dm-0 over pci0/block/vda/vda2"
                                                         << "";
    QTest::newRow("the mount table cannot be read") << "unreadable"
                                                    << ""
                                                    << "the mount of %1 cannot be told: ";
}

void TestFileTrust::userFilesystem()
{
    QFETCH(QString, options);
    QFETCH(QString, device);
    QFETCH(QString, reason);
    const QString tool = m_root + QStringLiteral("/program/tool");
    // The program's folder is a mount of its own (of the device the test's folder lies on).
    if (options == QLatin1String("unreadable"))
        QVERIFY(QFile::remove(m_mounts.table));
    else
        QVERIFY(writeMountTable(m_mounts.table, {{QStringLiteral("/"), QStringLiteral("rw,relatime")},
                                                 {m_root + QStringLiteral("/program"), options}}));
    if (!device.isEmpty()) {
        struct stat st = {};
        QVERIFY(stat(QFile::encodeName(tool).constData(), &st) == 0);
        const QString sys = m_dir->filePath(QStringLiteral("sys"));
        const QStringList words = device.split(QLatin1Char(' '));
        auto makeDevice = [&](const QString &at, bool removable, bool partition) {
            const QString folder = sys + QStringLiteral("/devices/") + at;
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(writeFile(folder + QStringLiteral("/removable"), partition ? "" : "0\n"));
            if (partition) {
                QVERIFY(writeFile(folder + QStringLiteral("/partition"), "1\n"));
                QVERIFY(writeFile(QFileInfo(folder).path() + QStringLiteral("/removable"), removable ? "1\n" : "0\n"));
            } else if (removable) {
                QVERIFY(writeFile(folder + QStringLiteral("/removable"), "1\n"));
            }
        };
        makeDevice(words.first(), words.contains(QStringLiteral("removable")),
                   words.contains(QStringLiteral("partition")));
        const QString folder = sys + QStringLiteral("/devices/") + words.first();
        if (words.contains(QStringLiteral("loop")))
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/loop")));
        const int over = words.indexOf(QStringLiteral("over"));
        if (over > 0) {
            const QString below = words.at(over + 1);
            makeDevice(below, false, true);
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/slaves")));
            QVERIFY(QFile::link(sys + QStringLiteral("/devices/") + below,
                                folder + QStringLiteral("/slaves/") + QFileInfo(below).fileName()));
        }
        QVERIFY(QFile::link(folder, m_mounts.blockDevices +
                                        QStringLiteral("/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev))));
    }
    QString why = QStringLiteral("unset");
    QCOMPARE(FileTrust::onUserFilesystem(tool, m_mounts, &why), !reason.isEmpty());
    QVERIFY2(reason.isEmpty() ? why.isEmpty() : why.startsWith(reason.arg(tool)), qPrintable(why));
    // The check of a program root may run says the same.
    QCOMPARE(FileTrust::onlyRootMayChange(tool, &why, m_mounts), reason.isEmpty());
    QVERIFY2(reason.isEmpty() ? why.isEmpty() : why.startsWith(reason.arg(tool)), qPrintable(why));
}

void TestFileTrust::folders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ownPrivate");
    QTest::addColumn<bool>("shared");
    QTest::newRow("own, 0700") << "0700" << true << false;
    QTest::newRow("own, 0755") << "0755" << true << false;
    QTest::newRow("own, group may write") << "0770" << false << true;
    QTest::newRow("own, anyone may write, sticky (as /tmp)") << "01777" << false << true;
    QTest::newRow("another user's") << "other" << false << true;
    QTest::newRow("a link to an own folder") << "link" << false << false;
    QTest::newRow("a plain file") << "file" << false << false;
    QTest::newRow("missing") << "missing" << false << false;
}

void TestFileTrust::folders()
{
    QFETCH(QString, kind);
    QFETCH(bool, ownPrivate);
    QFETCH(bool, shared);
    const QString path = m_dir->filePath(QStringLiteral("folder"));
    if (kind == QLatin1String("file")) {
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(m_root, path));
    } else if (kind != QLatin1String("missing")) {
        QVERIFY(QDir().mkpath(path));
        if (kind == QLatin1String("other"))
            QVERIFY(giveAway(path));
        else
            QVERIFY(setMode(path, mode_t(kind.toUInt(nullptr, 8))));
    }
    QCOMPARE(FileTrust::isOwnPrivateFolder(path), ownPrivate);
    QCOMPARE(FileTrust::isSharedFolder(path), shared);
}

void TestFileTrust::makeOwnPrivateFolder()
{
    const QString made = m_dir->filePath(QStringLiteral("made"));
    QVERIFY(FileTrust::makeOwnPrivateFolder(made));
    QCOMPARE(QFileInfo(made).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther), 0);
    // An own folder that others may read becomes private; one of another user is refused.
    QVERIFY(setMode(made, 0755));
    QVERIFY(FileTrust::makeOwnPrivateFolder(made));
    QCOMPARE(QFileInfo(made).permissions() & (QFile::ReadOther | QFile::ExeOther), 0);
    QVERIFY(giveAway(made));
    QVERIFY(!FileTrust::makeOwnPrivateFolder(made));
    const QString file = m_dir->filePath(QStringLiteral("file"));
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    QVERIFY(!FileTrust::makeOwnPrivateFolder(file));
}

void TestFileTrust::onlyUserMayChange_data()
{
    QTest::addColumn<QString>("programMode"); // "other": another user's 0755, "link": a link to his own
    QTest::addColumn<QString>("aboveMode");   // the folder above it; "other" as above
    QTest::addColumn<QString>("reason");      // empty: only he may change it
    const QString dir = QStringLiteral("%1/above/program");
    QTest::newRow("his own, 0755") << "0755" << "0755" << "";
    QTest::newRow("his own, 0700") << "0700" << "0755" << "";
    QTest::newRow("his own, in a folder anyone may write with the sticky bit (as /tmp)")
        << "0755" << "01777" << "";
    QTest::newRow("his own, group may write it") << "0775" << "0755" << "others may write folder " + dir;
    QTest::newRow("his own, anyone may write it, sticky") << "01777" << "0755" << "others may write folder " + dir;
    QTest::newRow("in a folder anyone may write, not sticky")
        << "0755" << "0777" << QStringLiteral("others may write folder %1/above above it");
    QTest::newRow("in a folder his group may write, not sticky")
        << "0755" << "0775" << QStringLiteral("others may write folder %1/above above it");
    QTest::newRow("another user's") << "other" << "0755" << "folder " + dir + " belongs to another user";
    QTest::newRow("in another user's folder")
        << "0755" << "other" << QStringLiteral("folder %1/above above it belongs to another user");
    QTest::newRow("a link to his own") << "link" << "0755" << dir + " is a link";
}

// The program's folder is the user's alone when neither another account may write it nor may
// change a folder on its way (and so put another folder in its place).
void TestFileTrust::onlyUserMayChange()
{
    QFETCH(QString, programMode);
    QFETCH(QString, aboveMode);
    QFETCH(QString, reason);
    const QString above = m_dir->filePath(QStringLiteral("above"));
    const QString program = above + QStringLiteral("/program");
    QVERIFY(QDir().mkpath(above));
    if (programMode == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("real"))));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("real")), program));
    } else {
        QVERIFY(QDir().mkpath(program));
        QVERIFY(programMode == QLatin1String("other") ? setMode(program, 0755) && giveAway(program)
                                                       : setMode(program, mode_t(programMode.toUInt(nullptr, 8))));
    }
    QVERIFY(aboveMode == QLatin1String("other") ? setMode(above, 0755) && giveAway(above)
                                                 : setMode(above, mode_t(aboveMode.toUInt(nullptr, 8))));
    QString why;
    QCOMPARE(FileTrust::onlyUserMayChange(program, &why), reason.isEmpty());
    QCOMPARE(why, reason.isEmpty() ? QString() : reason.arg(m_dir->path()));
    // Taken as it stands: a path with ".." in it is not.
    QVERIFY(!FileTrust::onlyUserMayChange(program + QStringLiteral("/../program"), &why));
    QCOMPARE(why, QStringLiteral("%1/../program is not a plain absolute path").arg(program));
}

void TestFileTrust::openRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("followLinks");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("why");
    QTest::newRow("a regular file") << "file" << false << true << "";
    QTest::newRow("a link to a regular file") << "link" << false << false << "a link";
    QTest::newRow("a link to a regular file, followed") << "link" << true << true << "";
    QTest::newRow("a FIFO nobody writes") << "fifo" << false << false << "a FIFO";
    QTest::newRow("a link to a FIFO, followed") << "fifo link" << true << false << "a FIFO";
    QTest::newRow("a socket") << "socket" << false << false << "a socket";
    QTest::newRow("a device") << "device" << false << false << "a device";
    QTest::newRow("a folder") << "folder" << false << false << "a folder";
    QTest::newRow("missing") << "missing" << false << false << "missing";
}

void TestFileTrust::openRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, followLinks);
    QFETCH(bool, opened);
    QFETCH(QString, why);
    const QString content = m_dir->filePath(QStringLiteral("content"));
    {
        QFile write(content);
        QVERIFY(write.open(QIODevice::WriteOnly));
        write.write("queue");
    }
    const QString path = kind == QLatin1String("file") ? content : m_dir->filePath(QStringLiteral("name"));
    const QString fifo = m_dir->filePath(QStringLiteral("fifo"));
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(content, path));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("fifo link")) {
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == QLatin1String("socket")) {
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(s >= 0 && size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QVERIFY(bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
        ::close(s);
    } else if (kind == QLatin1String("device")) {
        // The null device's numbers: opening it would succeed at once.
        QVERIFY(mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    }

    // Should the open wait for a writer, one comes after three seconds and the case fails.
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::unique_ptr<QThread> writer(QThread::create([&] {
        for (int i = 0; i < 300 && !done.load(); ++i)
            QThread::msleep(10);
        const int fd = done.load() ? -1 : ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            released = true;
            ::close(fd);
        }
    }));
    writer->start();
    QFile file(path);
    QString reason;
    const bool result = followLinks ? FileTrust::openRegularFile(file, FileTrust::FollowLinks, &reason)
                                    : FileTrust::openRegularFile(file);
    if (!followLinks) {
        QFile again(path);
        FileTrust::openRegularFile(again, FileTrust::RefuseLinks, &reason);
    }
    done = true;
    writer->wait();
    QVERIFY2(!released.load(), "the open waited for a writer");
    QCOMPARE(result, opened);
    QCOMPARE(file.isOpen(), opened);
    if (opened)
        QCOMPARE(file.readAll(), QByteArray("queue"));
    QCOMPARE(reason, why);
    // A library that opens the path itself is handed only what would be opened here.
    QCOMPARE(FileTrust::isRegularFile(path, followLinks ? FileTrust::FollowLinks : FileTrust::RefuseLinks), opened);
}

QTEST_GUILESS_MAIN(TestFileTrust)
#include "test_filetrust.moc"
