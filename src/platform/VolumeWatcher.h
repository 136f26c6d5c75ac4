#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The removable volumes (USB sticks) that are mounted, keyed by their mount folder. Watches
// the mount table and reports arrivals and removals; sizes come from QStorageInfo.
// Tests name a folder as a stick with a chosen free space (addTestVolume).
class VolumeWatcher : public QObject
{
    Q_OBJECT
public:
    struct Volume
    {
        QString key;   // mount folder
        QString label; // volume name, may be empty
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
    static QMap<QString, Volume> scan();
    static bool isRemovable(const QString &device, const QString &mountPoint);

    QSocketNotifier *mNotifier = nullptr;
    int mFd = -1;
    QMap<QString, Volume> mKnown;
};
