#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.constData(), size_t(text.size())) == text.size();
    close(fd);
    return written;
}

bool runMount(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("mount"), args) == 0;
}
} // namespace

bool SmallDisk::enterOwnMountNamespace()
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return false;
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

SmallDisk::~SmallDisk()
{
    unmount();
}

bool SmallDisk::mount(const QString &path, qint64 bytes, int files)
{
    if (m_mounted || !QDir().mkpath(path))
        return false;
    const QString options = QStringLiteral("size=%1,nr_inodes=%2,mode=0755").arg(bytes).arg(files);
    if (!runMount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                   QStringLiteral("brasko-small"), path}))
        return false;
    m_path = path;
    m_mounted = true;
    return true;
}

bool SmallDisk::unmount()
{
    if (!m_mounted)
        return true;
    // A program the test ran may still hold a file there for a moment.
    for (int i = 0; i < 50; ++i) {
        if (QProcess::execute(QStringLiteral("umount"), {m_path}) == 0) {
            m_mounted = false;
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

QString SmallDisk::fillFolder() const
{
    return QDir(m_path).filePath(QStringLiteral("filler"));
}

bool SmallDisk::fillBytes()
{
    if (!QDir().mkpath(fillFolder()))
        return false;
    // Filled again while something on the disk (a save's part file going) gives room back.
    const QByteArray block(4096, 'x');
    for (int round = 0; round < 10; ++round) {
        QFile filler(QDir(fillFolder()).filePath(QStringLiteral("bytes")));
        if (!filler.open(QIODevice::Append))
            return false;
        while (filler.write(block) == block.size() && filler.flush()) {}
        filler.close();
        if (bytesFree() < 4096)
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool SmallDisk::fillFileEntries()
{
    if (!QDir().mkpath(fillFolder()))
        return false;
    const QByteArray folder = QFile::encodeName(fillFolder());
    for (int i = 0; fileEntriesFree() > 0; ++i) {
        const QByteArray name = folder + "/entry" + QByteArray::number(i);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            break;
        ::close(fd);
    }
    return fileEntriesFree() == 0;
}

bool SmallDisk::empty()
{
    return QDir(fillFolder()).removeRecursively();
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    // A file open for writing there (a log line being written) holds a read-only mount back
    // for a moment.
    for (int i = 0; i < 50; ++i) {
        if (runMount(
                {QStringLiteral("-o"), readOnly ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw"), m_path}))
            return true;
        QThread::msleep(100);
    }
    return false;
}

qint64 SmallDisk::bytesFree() const
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(m_path).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

qint64 SmallDisk::fileEntriesFree() const
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(m_path).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_favail);
}
