#include "VolumeWatcher.h"

#include <QDir>
#include <QProcess>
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
    void realMount();
};

void TestVolumeWatcher::testVolumes()
{
    QTemporaryDir a;
    VolumeWatcher watcher;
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

void TestVolumeWatcher::realMount()
{
    if (geteuid() != 0)
        QSKIP("mounting needs root");
    const QString point = QStringLiteral("/run/media/brasko-test-%1/STICK").arg(getpid());
    QVERIFY(QDir().mkpath(point));
    VolumeWatcher watcher;
    QVERIFY(!watcher.volumes().contains(point));
    QSignalSpy added(&watcher, &VolumeWatcher::volumeAdded);
    QSignalSpy removed(&watcher, &VolumeWatcher::volumeRemoved);
    const int mounted =
        QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=16m", "brasko-stick", point});
    if (mounted != 0) {
        QDir().rmpath(point);
        QSKIP("root, but mount was refused (no mount permission, as in a container without it)");
    }
    // Seen through the mount table's change notice, without a rescan call.
    const bool seen = added.count() > 0 || added.wait(5000);
    const VolumeWatcher::Volume v = watcher.volumes().value(point);
    QProcess::execute(QStringLiteral("umount"), {point});
    QVERIFY(seen);
    QCOMPARE(added.at(0).at(0).toString(), point);
    QVERIFY(v.valid);
    QCOMPARE(v.totalBytes, qint64(16) << 20);
    QVERIFY(removed.count() > 0 || removed.wait(5000));
    QCOMPARE(removed.at(0).at(0).toString(), point);
    QVERIFY(!watcher.volumes().contains(point));
    QDir().rmpath(point);
}

QTEST_MAIN(TestVolumeWatcher)
#include "test_volumewatcher.moc"
