#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

// The removable volumes (USB sticks) that are mounted, keyed by their mount folder. Reads the
// mount table and reports arrivals and removals as it changes; a stick whose device is gone
// (pulled out while still in the table) counts as removed. Sizes come from QStorageInfo.
// Tests hand it a mount table of their own (setMountTable) and name a folder as a stick with
// a chosen free space (addTestVolume).
class VolumeWatcher : public QObject
{
    Q_OBJECT
public:
    struct Volume
    {
        QString key;    // mount folder
        QString device; // the device the mount table names (empty for a test volume)
        QString label;  // volume name, may be empty
        qint64 freeBytes = 0;
        qint64 totalBytes = 0;
        bool valid = false; // sizes could be read
    };

    explicit VolumeWatcher(QObject *parent = nullptr);
    ~VolumeWatcher() override;

    // The removable volumes mounted now (and the test volumes), by key.
    QMap<QString, Volume> volumes() const;
    // One volume read afresh; valid false when it is not (or no longer) a mounted removable volume.
    static Volume volume(const QString &key);
    // True while key is still a mounted removable volume (or a present test volume).
    static bool isPresent(const QString &key);

    // Test seam: the mount table read instead of the system's (empty: the system's again).
    static void setMountTable(const QString &path);
    // Test seam: folder stands for a stick with the given free space (-1: the real free space).
    static void addTestVolume(const QString &folder, qint64 freeBytes, const QString &label = QString(),
                              qint64 totalBytes = -1);
    static void removeTestVolume(const QString &folder);
    // Test seam: mounts below this folder count as removable (empty: only /media and /run/media).
    static void setRemovableMountRoot(const QString &folder);

signals:
    void volumeAdded(QString key);
    void volumeRemoved(QString key);

public slots:
    // Reads the table again and reports the differences.
    void rescan();

private:
    struct Mount
    {
        QString device;
        QString folder;
    };
    static QList<Mount> readMountTable(const QString &path);
    static QMap<QString, Volume> scan();
    static bool isRemovable(const QString &device, const QString &mountPoint);
    // Watches the table (the kernel's change notice, or the file of a handed table) and the
    // folders holding the devices of the sticks known, where a pulled stick's device goes.
    void watch();
    void watchDeviceFolders();

    QSocketNotifier *mNotifier = nullptr;
    int mFd = -1;
    QFileSystemWatcher *mFiles = nullptr;
    QMap<QString, Volume> mKnown;
};
