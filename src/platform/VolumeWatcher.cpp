#include "VolumeWatcher.h"

#include "FileTrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSocketNotifier>
#include <QStorageInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kSystemMountTable = QStringLiteral("/proc/self/mounts");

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

QString &handedTable()
{
    static QString table;
    return table;
}

QString mountTablePath()
{
    QMutexLocker lock(&testMutex());
    return handedTable().isEmpty() ? kSystemMountTable : handedTable();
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

// A field of the mount table: blanks, tabs, line ends and backslashes come as \ooo.
QString unescapedField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field.at(i + 1), b = field.at(i + 2), d = field.at(i + 3);
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out += char((a - '0') * 64 + (b - '0') * 8 + (d - '0'));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return QFile::decodeName(out);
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
        if (FileTrust::openRegularFile(f, FileTrust::FollowLinks))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

VolumeWatcher::VolumeWatcher(QObject *parent)
    : QObject(parent)
{
    mKnown = scan();
    watch();
    watchers().append(this);
}

VolumeWatcher::~VolumeWatcher()
{
    watchers().removeAll(this);
    delete mNotifier;
    if (mFd >= 0)
        ::close(mFd);
}

void VolumeWatcher::watch()
{
    delete mNotifier;
    mNotifier = nullptr;
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    delete mFiles;
    mFiles = new QFileSystemWatcher(this);
    connect(mFiles, &QFileSystemWatcher::directoryChanged, this, &VolumeWatcher::rescan);
    connect(mFiles, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        // A table written anew by rename is a new file: watch that one.
        if (!mFiles->files().contains(path) && QFileInfo::exists(path))
            mFiles->addPath(path);
        rescan();
    });
    const QString table = mountTablePath();
    if (table.startsWith(QLatin1String("/proc/"))) {
        // The kernel marks its mount table with POLLPRI when it changes.
        mFd = ::open(QFile::encodeName(table).constData(), O_RDONLY | O_CLOEXEC);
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
    } else if (!mFiles->addPath(table)) {
        qWarning("VolumeWatcher: the mount table %s cannot be watched", qPrintable(table));
    }
    watchDeviceFolders();
}

void VolumeWatcher::watchDeviceFolders()
{
    QSet<QString> wanted;
    for (const Volume &v : qAsConst(mKnown))
        if (v.device.startsWith(QLatin1Char('/')))
            wanted.insert(QFileInfo(v.device).path());
    const QStringList watched = mFiles->directories();
    for (const QString &folder : watched)
        if (!wanted.contains(folder))
            mFiles->removePath(folder);
    for (const QString &folder : qAsConst(wanted))
        if (!watched.contains(folder))
            mFiles->addPath(folder);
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

QList<VolumeWatcher::Mount> VolumeWatcher::readMountTable(const QString &path)
{
    QList<Mount> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // "device folder type options dump pass", one mount a line, in the order mounted.
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || !fields.at(1).startsWith('/'))
            continue;
        out.append(Mount{unescapedField(fields.at(0)), unescapedField(fields.at(1))});
    }
    return out;
}

QMap<QString, VolumeWatcher::Volume> VolumeWatcher::scan()
{
    QMap<QString, Volume> out;
    for (const Mount &m : readMountTable(mountTablePath())) {
        const QString root = keyOf(m.folder);
        if (root == QLatin1String("/") || !isRemovable(m.device, root))
            continue;
        // A device named by its path that no longer exists: the stick was pulled out
        // while still mounted. Later lines are mounted over earlier ones.
        if (m.device.startsWith(QLatin1Char('/')) && !QFileInfo::exists(m.device)) {
            out.remove(root);
            continue;
        }
        const QStorageInfo info(root);
        Volume v;
        v.key = root;
        v.device = m.device;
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
    watchDeviceFolders();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!now.contains(it.key()))
            emit volumeRemoved(it.key());
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!before.contains(it.key()))
            emit volumeAdded(it.key());
}

void VolumeWatcher::setMountTable(const QString &path)
{
    {
        QMutexLocker lock(&testMutex());
        handedTable() = path.isEmpty() ? QString() : keyOf(path);
    }
    for (VolumeWatcher *w : watchers()) {
        w->watch();
        w->rescan();
    }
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
