#include "VolumeWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QStorageInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct TestVolume
{
    qint64 freeBytes = -1;
    qint64 totalBytes = -1;
    QString label;
};

QMutex &testMutex()
{
    static QMutex m;
    return m;
}

QMap<QString, TestVolume> &testVolumes()
{
    static QMap<QString, TestVolume> v;
    return v;
}

QString &removableRoot()
{
    static QString root;
    return root;
}

QList<VolumeWatcher *> &watchers()
{
    static QList<VolumeWatcher *> list;
    return list;
}

// The key of a mount point or test folder: absolute, clean, without a trailing slash.
QString keyOf(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

bool underFolder(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

// "1" in the removable flag of the block device or of the disk it is a partition of.
bool sysfsRemovable(const QString &device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    const QString dev = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (dev.isEmpty())
        return false;
    for (const QString &dir : {dev, QFileInfo(dev).path()}) {
        QFile f(dir + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

VolumeWatcher::VolumeWatcher(QObject *parent)
    : QObject(parent)
{
    mKnown = scan();
    // The kernel marks the mount table with POLLPRI when it changes.
    mFd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (mFd >= 0) {
        mNotifier = new QSocketNotifier(mFd, QSocketNotifier::Exception, this);
        connect(mNotifier, &QSocketNotifier::activated, this, [this] {
            char buf[4096];
            ::lseek(mFd, 0, SEEK_SET);
            while (::read(mFd, buf, sizeof buf) > 0) {}
            rescan();
        });
    } else {
        qWarning("VolumeWatcher: the mount table cannot be watched");
    }
    watchers().append(this);
}

VolumeWatcher::~VolumeWatcher()
{
    watchers().removeAll(this);
    delete mNotifier;
    if (mFd >= 0)
        ::close(mFd);
}

bool VolumeWatcher::isRemovable(const QString &device, const QString &mountPoint)
{
    if (underFolder(mountPoint, QStringLiteral("/media")) || underFolder(mountPoint, QStringLiteral("/run/media")))
        return true;
    {
        QMutexLocker lock(&testMutex());
        if (underFolder(mountPoint, removableRoot()))
            return true;
    }
    return sysfsRemovable(device);
}

QMap<QString, VolumeWatcher::Volume> VolumeWatcher::scan()
{
    QMap<QString, Volume> out;
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &info : mounted) {
        const QString root = keyOf(info.rootPath());
        if (root == QLatin1String("/") || !isRemovable(QString::fromLocal8Bit(info.device()), root))
            continue;
        Volume v;
        v.key = root;
        v.label = info.name();
        v.valid = info.isValid() && info.isReady() && info.bytesTotal() > 0;
        v.freeBytes = v.valid ? qMax<qint64>(0, info.bytesAvailable()) : 0;
        v.totalBytes = v.valid ? info.bytesTotal() : 0;
        out.insert(v.key, v);
    }
    QMutexLocker lock(&testMutex());
    for (auto it = testVolumes().cbegin(); it != testVolumes().cend(); ++it) {
        if (!QFileInfo(it.key()).isDir())
            continue;
        const QStorageInfo info(it.key());
        Volume v;
        v.key = it.key();
        v.label = it->label;
        v.valid = true;
        v.freeBytes = it->freeBytes >= 0 ? it->freeBytes : qMax<qint64>(0, info.bytesAvailable());
        v.totalBytes = it->totalBytes >= 0 ? it->totalBytes : info.bytesTotal();
        out.insert(v.key, v);
    }
    return out;
}

QMap<QString, VolumeWatcher::Volume> VolumeWatcher::volumes() const
{
    return mKnown;
}

VolumeWatcher::Volume VolumeWatcher::volume(const QString &key)
{
    return scan().value(keyOf(key));
}

bool VolumeWatcher::isPresent(const QString &key)
{
    if (key.isEmpty())
        return false;
    return scan().contains(keyOf(key));
}

void VolumeWatcher::rescan()
{
    const QMap<QString, Volume> now = scan();
    const QMap<QString, Volume> before = mKnown;
    mKnown = now;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!now.contains(it.key()))
            emit volumeRemoved(it.key());
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!before.contains(it.key()))
            emit volumeAdded(it.key());
}

void VolumeWatcher::addTestVolume(const QString &folder, qint64 freeBytes, const QString &label, qint64 totalBytes)
{
    {
        QMutexLocker lock(&testMutex());
        TestVolume v;
        v.freeBytes = freeBytes;
        v.totalBytes = totalBytes;
        v.label = label;
        testVolumes().insert(keyOf(folder), v);
    }
    for (VolumeWatcher *w : watchers())
        w->rescan();
}

void VolumeWatcher::removeTestVolume(const QString &folder)
{
    {
        QMutexLocker lock(&testMutex());
        testVolumes().remove(keyOf(folder));
    }
    for (VolumeWatcher *w : watchers())
        w->rescan();
}

void VolumeWatcher::setRemovableMountRoot(const QString &folder)
{
    QMutexLocker lock(&testMutex());
    removableRoot() = folder.isEmpty() ? QString() : keyOf(folder);
}
