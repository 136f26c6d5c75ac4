#include "UDiskCopier.h"

#include "AppFolder.h"
#include "VolumeWatcher.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

UDiskCopier::UDiskCopier(QObject *parent)
    : QObject(parent)
{}

void UDiskCopier::reset()
{
    mCancel = false;
    mCopiedCount = 0;
    mFailed = false;
    mFailure.clear();
}

QString UDiskCopier::failure() const
{
    return mFailed ? mFailure : QString();
}

void UDiskCopier::fail(const QString &reason)
{
    if (!mFailed) {
        mFailure = reason;
        mFailed = true;
    }
}

bool UDiskCopier::stickPresent() const
{
    return mStickRoot.isEmpty() || VolumeWatcher::isPresent(mStickRoot);
}

bool UDiskCopier::copyFile(const QString &fromPath, const QString &outPath)
{
    if (mCancel)
        return true;
    QFile source(fromPath);
    if (!source.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + QFileInfo(fromPath).fileName());
        return false;
    }
    if (!stickPresent()) {
        fail(QStringLiteral("stick removed"));
        return false;
    }
    QFile target(outPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        target.remove();
        fail(QStringLiteral("cannot write ") + QFileInfo(outPath).fileName());
        return false;
    }
    const qint64 total = source.size();
    const QString name = QFileInfo(fromPath).fileName();
    std::unique_ptr<char[]> buffer(new char[kChunkSize]);
    qint64 written = 0;
    bool ok = true;
    for (;;) {
        emit updateCopySignalInfo(written, total, name);
        const qint64 n = source.read(buffer.get(), kChunkSize);
        if (n < 0) {
            fail(QStringLiteral("cannot read ") + name);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (target.write(buffer.get(), n) != n || !target.flush()) {
            fail(QStringLiteral("cannot write ") + name);
            ok = false;
            break;
        }
        written += n;
        // A stick pulled out leaves the open file writable: look at the mount itself.
        if (!stickPresent()) {
            fail(QStringLiteral("stick removed"));
            ok = false;
            break;
        }
        if (mCancel)
            break;
    }
    source.close();
    if (ok && !mCancel && (!target.flush() || written != total)) {
        fail(QStringLiteral("incomplete copy of ") + name);
        ok = false;
    }
    target.close();
    if (!ok || mCancel) {
        target.remove();
        return ok;
    }
    return true;
}

bool UDiskCopier::copyDirectoryFiles(const QString &fromDir, const QString &toDir, bool coverFileIfExist)
{
    if (mCancel)
        return false;
    const QDir source(fromDir);
    QDir target(toDir);
    if (!target.exists() && !target.mkdir(target.absolutePath())) {
        fail(QStringLiteral("cannot make a folder on the stick"));
        return false;
    }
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
    if (copyWholeDay) {
        copyDirectoryFiles(dayDir, mStickRoot, true);
    } else {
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
