#include "UDiskCopier.h"

#include "AppFolder.h"
#include "VolumeWatcher.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace {
const QFileDevice::Permissions kStickFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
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

UDiskCopier::Failure UDiskCopier::writeFailure(bool full, qint64 stillToWrite) const
{
    if (!stickPresent())
        return StickRemoved;
    if (full)
        return StickFull;
    if (!mStickRoot.isEmpty()) {
        const VolumeWatcher::Volume v = VolumeWatcher::volume(mStickRoot);
        if (v.valid && v.freeBytes < stillToWrite)
            return StickFull;
    }
    return WriteFailed;
}

QString UDiskCopier::partName(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QStringLiteral(".part");
}

void UDiskCopier::removeLeftovers(const QString &folder)
{
    // Only the temporary names of the recordings a copy writes ("SF20200315_10_30_25.mp4").
    static const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        QStringLiteral("\\.(SF|T|S1|S2|S3)[0-9]{8}_[0-9]{2}_[0-9]{2}_[0-9]{2}\\.mp4\\.part")));
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (leftover.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
}

bool UDiskCopier::copyFile(const QString &fromPath, const QString &outPath)
{
    if (mCancel)
        return true;
    const QString name = QFileInfo(fromPath).fileName();
    QFile source(fromPath);
    if (!source.open(QIODevice::ReadOnly)) {
        fail(ReadFailed, QStringLiteral("cannot read ") + name);
        return false;
    }
    if (!stickPresent()) {
        fail(StickRemoved, QStringLiteral("stick removed"));
        return false;
    }
    const QFileInfo out(outPath);
    const QString partPath = out.path() + QLatin1Char('/') + partName(out.fileName());
    const qint64 total = source.size();
    QFile target(partPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fail(writeFailure(target.error() == QFileDevice::ResourceError, total),
             QStringLiteral("cannot write ") + out.fileName());
        return false;
    }
    // A stick is handed on: what is copied to it is readable by all (where its filesystem keeps
    // modes), not private as the program's own files.
    target.setPermissions(kStickFileMode);
    std::unique_ptr<char[]> buffer(new char[kChunkSize]);
    qint64 written = 0;
    bool ok = true;
    for (;;) {
        emit updateCopySignalInfo(written, total, name);
        const qint64 n = source.read(buffer.get(), kChunkSize);
        if (n < 0) {
            fail(ReadFailed, QStringLiteral("cannot read ") + name);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (target.write(buffer.get(), n) != n) {
            fail(writeFailure(target.error() == QFileDevice::ResourceError, total - written),
                 QStringLiteral("cannot write ") + out.fileName());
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
        bool full = false;
        if (written != total) {
            fail(ReadFailed, QStringLiteral("incomplete copy of ") + name);
            ok = false;
        } else if (!VolumeWatcher::syncToVolume(target, &full)) {
            fail(writeFailure(full, 0), QStringLiteral("cannot write ") + out.fileName());
            ok = false;
        }
    }
    target.close();
    if (!ok || mCancel) {
        // Where the stick is gone this finds nothing: the next copy removes what it left.
        QFile::remove(partPath);
        return ok;
    }
    // The recording takes its name only now, whole on the stick.
    if (!stickPresent()) {
        fail(StickRemoved, QStringLiteral("stick removed"));
        return false;
    }
    if (out.exists() || out.isSymLink())
        QFile::remove(outPath);
    if (!QFile::rename(partPath, outPath)) {
        fail(writeFailure(false, 0), QStringLiteral("cannot name ") + out.fileName());
        QFile::remove(partPath);
        return false;
    }
    return true;
}

bool UDiskCopier::copyDirectoryFiles(const QString &fromDir, const QString &toDir, bool coverFileIfExist)
{
    if (mCancel)
        return false;
    // Folders are made on the stick only while it is there; its own folder is never made.
    if (!stickPresent()) {
        fail(StickRemoved, QStringLiteral("stick removed"));
        return false;
    }
    const QDir source(fromDir);
    QDir target(toDir);
    const bool stickRoot =
        !mStickRoot.isEmpty() && QDir::cleanPath(target.absolutePath()) == QDir::cleanPath(QDir(mStickRoot).absolutePath());
    if (!target.exists() && (stickRoot || !target.mkdir(target.absolutePath()))) {
        fail(stickRoot ? StickRemoved : writeFailure(false, 1), QStringLiteral("cannot make a folder on the stick"));
        return false;
    }
    if (!stickRoot)
        QFile::setPermissions(target.absolutePath(),
                              kStickFileMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    removeLeftovers(target.absolutePath());
    const QFileInfoList entries =
        source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        // Only what the job wrote itself: links are never followed.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!copyDirectoryFiles(entry.absoluteFilePath(), target.filePath(entry.fileName()), coverFileIfExist))
                return false;
            continue;
        }
        if (mCancel)
            return false;
        const QString out = target.filePath(entry.fileName());
        if (coverFileIfExist && QFileInfo::exists(out))
            QFile::remove(out);
        if (!copyFile(entry.absoluteFilePath(), out))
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
        removeLeftovers(mStickRoot);
        for (const QString &path : localPaths) {
            if (mCancel || mFailed)
                break;
            const QString target = mStickRoot + QLatin1Char('/') + path.split(QLatin1Char('/')).last();
            if (copyFile(path, target) && !mCancel) {
                ++mCopiedCount;
                emit updateCopyTotalInfo(QFileInfo(path).size());
            }
        }
    }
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
