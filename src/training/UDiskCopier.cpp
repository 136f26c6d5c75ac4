#include "UDiskCopier.h"

#include "AppFolder.h"
#include "FileTrust.h"
#include "Logger.h"
#include "PinnedFolder.h"
#include "VolumeWatcher.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <memory>

namespace {

// Why a call on the stick failed, for the log: of the file entries (folders, names) or of
// the bytes of a file, and the cause.
QString cause(const char *what, int error)
{
    QString text;
    switch (error) {
    case EROFS:
        text = QStringLiteral("the stick is read-only");
        break;
    case EIO:
        text = QStringLiteral("I/O error on the stick");
        break;
    case ENOSPC:
    case EDQUOT:
        text = QStringLiteral("no room left on the stick");
        break;
    default:
        text = qt_error_string(error);
        break;
    }
    return QStringLiteral(" (%1: %2)").arg(QLatin1String(what), text);
}

} // namespace

UDiskCopier::UDiskCopier(QObject *parent)
    : QObject(parent)
{}

void UDiskCopier::reset()
{
    mCancel = false;
    mCopiedCount = 0;
    mFailed = false;
    mFailureKind = NoFailure;
    mFailure.clear();
    mNotKept = PinnedFolder::KeptAll;
}

UDiskCopier::Failure UDiskCopier::failureKind() const
{
    return mFailed ? mFailureKind : NoFailure;
}

QString UDiskCopier::failure() const
{
    return mFailed ? mFailure : QString();
}

void UDiskCopier::fail(Failure kind, const QString &reason)
{
    if (!mFailed) {
        mFailureKind = kind;
        mFailure = reason;
        mFailed = true;
    }
}

bool UDiskCopier::stickPresent() const
{
    return mStickRoot.isEmpty() || VolumeWatcher::isPresent(mStickRoot);
}

UDiskCopier::Failure UDiskCopier::writeFailure(const PinnedFolder &folder, qint64 stillToWrite) const
{
    if (!stickPresent())
        return StickRemoved;
    if (folder.outOfRoom())
        return StickFull;
    const qint64 free = folder.freeBytes();
    if (free >= 0 && free < stillToWrite)
        return StickFull;
    return WriteFailed;
}

QString UDiskCopier::partName(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QStringLiteral(".part");
}

void UDiskCopier::removeLeftovers(const PinnedFolder &folder)
{
    // Only the temporary names of the recordings a copy writes ("SF20200315_10_30_25.mp4").
    static const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        QStringLiteral("\\.(SF|T|S1|S2|S3)[0-9]{8}_[0-9]{2}_[0-9]{2}_[0-9]{2}\\.mp4\\.part")));
    const QStringList names = folder.fileNames();
    for (const QString &name : names)
        if (leftover.match(name).hasMatch())
            folder.removeFile(name);
}

PinnedFolder UDiskCopier::stickFolder(const QString &path, bool make) const
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (mStickRoot.isEmpty())
        return PinnedFolder::open(target);
    const QString root = QDir::cleanPath(QFileInfo(mStickRoot).absoluteFilePath());
    if (target != root && !target.startsWith(root + QLatin1Char('/')))
        return PinnedFolder();
    // A stick is handed on: the folders and files made on it are readable by all (where its
    // filesystem keeps modes), not private as the program's own.
    return PinnedFolder::open(root).walk(target.mid(root.size()), make, true);
}

bool UDiskCopier::folderFailed(const PinnedFolder &folder)
{
    if (folder.linkInTheWay())
        fail(LinkOnStick, QStringLiteral("a link stands on the stick at ") + folder.path());
    else if (!stickPresent())
        fail(StickRemoved, QStringLiteral("stick removed"));
    else
        fail(folder.outOfRoom() ? StickFull : WriteFailed,
             QStringLiteral("cannot open the folder ") + folder.path() + cause("file entries", folder.error()));
    return false;
}

void UDiskCopier::noteNotKept(const PinnedFolder &folder)
{
    mNotKept |= folder.notKept();
}

void UDiskCopier::logNotKept() const
{
    if (mNotKept & PinnedFolder::ModeNotKept)
        Logger::s_add(QStringLiteral("Copy to the stick: its filesystem keeps no file modes; the copies have its own"));
    if (mNotKept & PinnedFolder::SyncNotKept)
        Logger::s_add(
            QStringLiteral("Copy to the stick: its filesystem cannot sync; the copies were written unsynced"));
}

bool UDiskCopier::copyFile(const QString &fromPath, const QString &outPath)
{
    if (mCancel)
        return true;
    const QFileInfo out(outPath);
    const PinnedFolder folder = stickFolder(out.path(), false);
    if (!folder.isValid())
        return folderFailed(folder);
    return copyInto(fromPath, folder, out.fileName());
}

bool UDiskCopier::copyInto(const QString &fromPath, const PinnedFolder &folder, const QString &name)
{
    const bool ok = copyOne(fromPath, folder, name);
    noteNotKept(folder);
    return ok;
}

bool UDiskCopier::copyOne(const QString &fromPath, const PinnedFolder &folder, const QString &name)
{
    if (mCancel)
        return true;
    const QString shown = QFileInfo(fromPath).fileName();
    // What the job downloaded: a regular file, never a pipe that would hold the copy.
    QFile source(fromPath);
    if (!FileTrust::openRegularFile(source)) {
        fail(ReadFailed, QStringLiteral("cannot read ") + shown);
        return false;
    }
    if (!stickPresent()) {
        fail(StickRemoved, QStringLiteral("stick removed"));
        return false;
    }
    const QString part = partName(name);
    const qint64 total = source.size();
    QFile target;
    if (!folder.createFile(part, target, true)) {
        fail(writeFailure(folder, total),
             QStringLiteral("cannot make the file ") + name + cause("file entries", folder.error()));
        return false;
    }
    std::unique_ptr<char[]> buffer(new char[kChunkSize]);
    qint64 written = 0;
    bool ok = true;
    for (;;) {
        emit updateCopySignalInfo(written, total, shown);
        const qint64 n = source.read(buffer.get(), kChunkSize);
        if (n < 0) {
            fail(ReadFailed, QStringLiteral("cannot read ") + shown);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (target.write(buffer.get(), n) != n) {
            // The write's own errno, before any other call.
            const int error = errno;
            const bool full = target.error() == QFileDevice::ResourceError;
            const Failure why = writeFailure(folder, total - written);
            fail(full && why == WriteFailed ? StickFull : why,
                 QStringLiteral("cannot write ") + name + cause("bytes", full ? ENOSPC : error));
            ok = false;
            break;
        }
        written += n;
        // A stick pulled out leaves the open file writable: look at the mount itself.
        if (!stickPresent()) {
            fail(StickRemoved, QStringLiteral("stick removed"));
            ok = false;
            break;
        }
        if (mCancel)
            break;
    }
    source.close();
    if (ok && !mCancel) {
        if (written != total) {
            fail(ReadFailed, QStringLiteral("incomplete copy of ") + shown);
            ok = false;
        } else if (!folder.syncFile(target)) {
            fail(writeFailure(folder, 0), QStringLiteral("cannot write ") + name + cause("bytes", folder.error()));
            ok = false;
        }
    }
    target.close();
    if (!ok || mCancel) {
        // A stick that is gone is not written: the next copy removes what it left.
        if (stickPresent())
            folder.removeFile(part);
        return ok;
    }
    // The recording takes its name only now, whole on the stick.
    if (!stickPresent()) {
        fail(StickRemoved, QStringLiteral("stick removed"));
        return false;
    }
    if (!folder.rename(part, name)) {
        fail(writeFailure(folder, 0), QStringLiteral("cannot name ") + name + cause("file entries", folder.error()));
        folder.removeFile(part);
        return false;
    }
    // Copied: under its name, with its size, and the folder's entries on the stick.
    const qint64 kept = folder.fileSize(name);
    if (kept != total) {
        fail(writeFailure(folder, 0),
             QStringLiteral("cannot keep %1 (size: %2 of %3 bytes on the stick)").arg(name).arg(kept).arg(total));
        return false;
    }
    if (!folder.sync()) {
        fail(writeFailure(folder, 0), QStringLiteral("cannot keep ") + name + cause("file entries", folder.error()));
        return false;
    }
    return true;
}

bool UDiskCopier::copyDirectoryFiles(const QString &fromDir, const QString &toDir, bool coverFileIfExist)
{
    // A file of the same name is always replaced: the copy is renamed over it.
    Q_UNUSED(coverFileIfExist)
    if (mCancel)
        return false;
    // Folders are made on the stick only while it is there; its own folder is never made.
    if (!stickPresent()) {
        fail(StickRemoved, QStringLiteral("stick removed"));
        return false;
    }
    const PinnedFolder to = stickFolder(toDir, true);
    if (!to.isValid())
        return folderFailed(to);
    return copyTree(fromDir, to);
}

bool UDiskCopier::copyTree(const QString &fromDir, const PinnedFolder &to)
{
    // What the way to this folder and its making skipped.
    noteNotKept(to);
    if (mCancel)
        return false;
    if (!stickPresent()) {
        fail(StickRemoved, QStringLiteral("stick removed"));
        return false;
    }
    removeLeftovers(to);
    const QFileInfoList entries =
        QDir(fromDir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        // Only what the job wrote itself: links are never followed.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            const PinnedFolder sub = to.folder(entry.fileName(), true, true);
            if (!sub.isValid())
                return folderFailed(sub);
            if (!copyTree(entry.absoluteFilePath(), sub))
                return false;
            continue;
        }
        if (mCancel)
            return false;
        if (!copyInto(entry.absoluteFilePath(), to, entry.fileName()))
            return false;
        if (mCancel)
            return false;
        ++mCopiedCount;
        emit updateCopyTotalInfo(entry.size());
    }
    return true;
}

void UDiskCopier::onCopyLocalFileToUDisk(const QString &dayDir, const QStringList &localPaths, bool copyWholeDay)
{
    if (!stickPresent()) {
        fail(StickRemoved, QStringLiteral("stick removed"));
    } else if (copyWholeDay) {
        copyDirectoryFiles(dayDir, mStickRoot, true);
    } else {
        const PinnedFolder root = stickFolder(mStickRoot, false);
        if (!root.isValid()) {
            folderFailed(root);
        } else {
            removeLeftovers(root);
            for (const QString &path : localPaths) {
                if (mCancel || mFailed)
                    break;
                if (copyInto(path, root, path.split(QLatin1Char('/')).last()) && !mCancel) {
                    ++mCopiedCount;
                    emit updateCopyTotalInfo(QFileInfo(path).size());
                }
            }
        }
    }
    if (!mCancel && !mFailed && mCopiedCount != localPaths.size())
        fail(ReadFailed, QStringLiteral("%1 of %2 files copied").arg(int(mCopiedCount)).arg(localPaths.size()));
    logNotKept();
    // The recordings stay here until each one is kept on the stick, or the teacher gave up.
    if (mCancel || !mFailed)
        deleteDirectory(dayDir);
}

bool UDiskCopier::isValidDay(const QString &day)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8}")));
    return pattern.match(day).hasMatch() && QDate::fromString(day, QStringLiteral("yyyyMMdd")).isValid();
}

QString UDiskCopier::dayFolder(const QString &day)
{
    if (!isValidDay(day))
        return QString();
    return QDir::cleanPath(AppFolder::appDir().absolutePath()) + QLatin1Char('/') + day;
}

bool UDiskCopier::deleteDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Only a day folder directly inside the application folder, never a link.
    const QFileInfo info(path);
    if (QDir::cleanPath(info.absoluteFilePath()) != dayFolder(info.fileName()))
        return false;
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir())
        return false;
    return QDir(path).removeRecursively();
}
