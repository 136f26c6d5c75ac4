#include "TestSupport.h"
#include "VolumeWatcher.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// The removable volumes: the test seam, and a real mount table change.
class TestVolumeWatcher : public QObject
{
    Q_OBJECT
private slots:
    void testVolumes();
    void handedTable_data();
    void handedTable();
    void realMount();
};

// The watcher reads a mount table of the test's own, without a mount: the volumes it tells of
// are the test's alone, whatever sticks come and go on the machine meanwhile.
void TestVolumeWatcher::testVolumes()
{
    QTemporaryDir a;
    QTemporaryDir tableDir;
    const QString table = tableDir.filePath(QStringLiteral("mounts"));
    QVERIFY(writeFile(table, QByteArray()));
    VolumeWatcher::setMountTable(table);
    const auto restore = qScopeGuard([] { VolumeWatcher::setMountTable(QString()); });
    VolumeWatcher watcher;
    QVERIFY(watcher.volumes().isEmpty());
    QSignalSpy added(&watcher, &VolumeWatcher::volumeAdded);
    QSignalSpy removed(&watcher, &VolumeWatcher::volumeRemoved);
    VolumeWatcher::addTestVolume(a.path(), 12345, QStringLiteral("DATA"), 99999);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), a.path());
    const VolumeWatcher::Volume v = watcher.volumes().value(a.path());
    QCOMPARE(v.label, QStringLiteral("DATA"));
    QCOMPARE(v.freeBytes, qint64(12345));
    QCOMPARE(v.totalBytes, qint64(99999));
    QVERIFY(VolumeWatcher::isPresent(a.path()));
    QVERIFY(VolumeWatcher::isPresent(a.path() + QStringLiteral("/")));
    // A stick whose folder disappears is gone at the next look.
    QVERIFY(QDir(a.path()).removeRecursively());
    QVERIFY(!VolumeWatcher::isPresent(a.path()));
    watcher.rescan();
    QCOMPARE(removed.count(), 1);
    VolumeWatcher::removeTestVolume(a.path());
    QCOMPARE(removed.count(), 1);
    QVERIFY(!VolumeWatcher::isPresent(QString()));
}

// Which lines of a mount table are sticks: removable places only, blanks as the kernel
// writes them, a device that is gone, a mount over another one.
void TestVolumeWatcher::handedTable_data()
{
    QTest::addColumn<QByteArray>("table"); // %1: a device that exists, %2: one that is gone
    QTest::addColumn<QStringList>("sticks");
    QTest::newRow("under /media and /run/media")
        << QByteArray("%1 /media/u/STICK vfat rw 0 0\n%1 /run/media/u/CARD exfat rw 0 0\n")
        << QStringList{"/media/u/STICK", "/run/media/u/CARD"};
    QTest::newRow("blanks and backslashes in the folder")
        << QByteArray("%1 /media/u/MY\\040STICK\\134x vfat rw 0 0\n") << QStringList{"/media/u/MY STICK\\x"};
    QTest::newRow("not a removable place")
        << QByteArray("%1 /srv/data ext4 rw 0 0\n%1 / ext4 rw 0 0\n%1 /media vfat rw 0 0\n") << QStringList();
    QTest::newRow("a file system without a device file")
        << QByteArray("stick /media/u/RAM tmpfs rw 0 0\n") << QStringList{"/media/u/RAM"};
    QTest::newRow("device gone") << QByteArray("%2 /media/u/STICK vfat rw 0 0\n") << QStringList();
    QTest::newRow("mounted over by a device that is gone")
        << QByteArray("%1 /media/u/STICK vfat rw 0 0\n%2 /media/u/STICK vfat rw 0 0\n") << QStringList();
    QTest::newRow("lines that are no mounts") << QByteArray("\n%1\n%1 relative vfat rw 0 0\n") << QStringList();
}

void TestVolumeWatcher::handedTable()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, sticks);
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("sdz1"));
    QFile d(device);
    QVERIFY(d.open(QIODevice::WriteOnly));
    d.close();
    QFile f(dir.filePath(QStringLiteral("mounts")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(table.replace("%1", QFile::encodeName(device)).replace("%2", QFile::encodeName(dir.filePath("sdz2"))));
    f.close();
    VolumeWatcher::setMountTable(f.fileName());
    VolumeWatcher watcher;
    const QStringList seen = watcher.volumes().keys();
    VolumeWatcher::setMountTable(QString());
    QCOMPARE(seen, sticks);
}

// A stick of the test's own, mounted below a folder of its own that counts as removable; the
// machine's other mounts (its sticks, other tests' mounts coming and going) are no concern of
// the test: its stick is found by its folder.
void TestVolumeWatcher::realMount()
{
    if (geteuid() != 0)
        QSKIP("mounting needs root");
    QTemporaryDir dir;
    const QString media = QDir(dir.path()).canonicalPath() + QStringLiteral("/media");
    const QString point = media + QStringLiteral("/STICK");
    QVERIFY(QDir().mkpath(point));
    VolumeWatcher::setRemovableMountRoot(media);
    const auto restore = qScopeGuard([] { VolumeWatcher::setRemovableMountRoot(QString()); });
    VolumeWatcher watcher;
    QVERIFY(!watcher.volumes().contains(point));
    QSignalSpy added(&watcher, &VolumeWatcher::volumeAdded);
    QSignalSpy removed(&watcher, &VolumeWatcher::volumeRemoved);
    const auto told = [&point](const QSignalSpy &spy) {
        for (const QList<QVariant> &arguments : spy) {
            if (arguments.at(0).toString() == point)
                return true;
        }
        return false;
    };
    const int mounted =
        QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=16m", "brasko-stick", point});
    if (mounted != 0)
        QSKIP("root, but mount was refused (no mount permission, as in a container without it)");
    // Seen through the mount table's change notice, without a rescan call.
    const bool seen = waitUntil([&] { return told(added); }, 30000);
    const VolumeWatcher::Volume v = watcher.volumes().value(point);
    QProcess::execute(QStringLiteral("umount"), {point});
    QVERIFY(seen);
    QVERIFY(v.valid);
    QCOMPARE(v.totalBytes, qint64(16) << 20);
    QVERIFY(waitUntil([&] { return told(removed); }, 30000));
    QVERIFY(!watcher.volumes().contains(point));
}

QTEST_MAIN(TestVolumeWatcher)
#include "test_volumewatcher.moc"
