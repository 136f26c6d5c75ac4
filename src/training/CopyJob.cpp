#include "CopyJob.h"

#include "HttpDownloadManager.h"
#include "Logger.h"
#include "RecordFileInfo.h"
#include "RecordSelection.h"
#include "UDiskCopier.h"
#include "VideoApi.h"
#include "VolumeWatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThread>

#include <limits>

namespace {

// The job's folders are named in the interface language, as the copy dialog names them.
QString folderName(const char *text)
{
    return QCoreApplication::translate("DownLoadFileProcessView", text);
}

} // namespace

CopyJob::CopyJob(QObject *parent)
    : QObject(parent)
    , mStallTimeoutMs(HttpDownloadManager::kDefaultStallTimeoutMs)
{
    // The copy thread's reports, counted on the GUI thread in the order they came.
    connect(
        this, &CopyJob::copyTotalInfo, this,
        [this](qlonglong size) {
            if (mState != Copying)
                return;
            ++mCopiedShown;
            mCopiedBytes += size;
            if (!mFiles.isEmpty())
                mPercent = qMin(100, int(mCopiedShown * ((100.0 - kDownloadShare) / mFiles.size()) + kDownloadShare));
            emit fileCopied(mCopiedShown, mCopiedBytes);
        },
        Qt::QueuedConnection);
}

CopyJob::~CopyJob()
{
    if (mDownloadManager)
        mDownloadManager->stopHttpFile();
    if (mWorker) {
        mCopier->cancel();
        mWorker->wait();
    }
}

bool CopyJob::isBusy() const
{
    return mState == Downloading || mState == Copying || mWorker;
}

QString CopyJob::localPathFor(const VideoFileItemInfo &info, const QString &dayFolder)
{
    if (!RecordFileInfo::isValidName(info.name) || dayFolder.isEmpty())
        return QString();
    struct Rule
    {
        const char *tag;
        const char *category;
        const char *prefix;
    };
    static const Rule rules[] = {{"teacher", "sf", "SF"},
                                 {"teacher", "teacher", "T"},
                                 {"student1", "student1", "S1"},
                                 {"student2", "student2", "S2"},
                                 {"student3", "student3", "S3"}};
    const QString practice = dayFolder + QLatin1Char('/') + folderName("Practice") + QLatin1Char('/');
    for (int i = 0; i < 5; ++i) {
        const Rule &r = rules[i];
        if (!info.name.contains(QLatin1String(r.tag)) || info.category != QLatin1String(r.category))
            continue;
        QString folder;
        switch (i) {
        case 0:
            folder = dayFolder + QLatin1Char('/') + folderName("Demos");
            break;
        case 1:
            folder = practice + folderName("Teacher");
            break;
        case 2:
            folder = practice + folderName("Student group one");
            break;
        case 3:
            folder = practice + folderName("Student group two");
            break;
        default:
            folder = practice + folderName("Student group three");
            break;
        }
        const QString path =
            folder + QLatin1Char('/') + QLatin1String(r.prefix) + info.name.left(17) + QStringLiteral(".mp4");
        // Never anything outside the day folder.
        if (QDir::cleanPath(path) != path || !path.startsWith(dayFolder + QLatin1Char('/')))
            return QString();
        return path;
    }
    return QString();
}

bool CopyJob::createdFloder(const QString &path)
{
    return QDir().mkpath(path);
}

bool CopyJob::start(const QList<VideoFileItemInfo> &files, const QString &uDiskName, const QString &date,
                    bool copyWholeDay)
{
    if (isBusy())
        return false;
    ++mJob;
    mFiles = files;
    mUDiskName = uDiskName;
    mDate = date;
    mCopyWholeDay = copyWholeDay;
    mObjPathList.clear();
    mLocalPathList.clear();
    mTotalBytes = 0;
    mDownloadedBytes = 0;
    mReceivedBytes = 0;
    mCopiedBytes = 0;
    mCopiedShown = 0;
    mFinishedDownloads = 0;
    mDownloadFailed = false;
    mPercent = 0;
    mFailure = NoFailure;
    mCopier.reset();
    mState = Downloading;

    const QString dayDir = UDiskCopier::dayFolder(date);
    if (dayDir.isEmpty()) {
        fail(InvalidDay);
        return true;
    }
    // Everything is checked before anything is written.
    qint64 sum = 0;
    for (const VideoFileItemInfo &info : files) {
        const qint64 size = RecordSelection::sizeOf(info);
        const QString local = localPathFor(info, dayDir);
        const QString url = VideoApi::recordFileUrl(info.root, info.dir, info.name);
        if (size < 0 || size > std::numeric_limits<qint64>::max() - sum || local.isEmpty() || url.isEmpty()) {
            Logger::s_add(QStringLiteral("Copy job: refused the device file \"%1\"").arg(info.name.left(64)));
            fail(RefusedFile);
            return true;
        }
        sum += size;
        mObjPathList.append(url);
        mLocalPathList.append(local);
    }
    mTotalBytes = sum;
    if (mObjPathList.isEmpty()) {
        fail(NothingToCopy);
        return true;
    }
    if (!VolumeWatcher::isPresent(mUDiskName)) {
        fail(NoStick);
        return true;
    }
    if (VolumeWatcher::volume(mUDiskName).freeBytes <= sum) {
        fail(StickFull);
        return true;
    }
    // Leftovers of an earlier job are not copied again.
    UDiskCopier::deleteDirectory(dayDir);
    if (!createdFloder(dayDir) || QStorageInfo(dayDir).bytesAvailable() <= sum) {
        fail(LocalFull);
        return true;
    }
    for (int i = 0; i < mLocalPathList.size(); ++i) {
        if (!createdFloder(QFileInfo(mLocalPathList.at(i)).path())) {
            fail(LocalFull);
            return true;
        }
        Logger::s_add(QStringLiteral("_____objPath_____: %1").arg(mObjPathList.at(i)));
        Logger::s_add(QStringLiteral("_____localPath_____: %1").arg(mLocalPathList.at(i)));
    }

    if (!mDownloadManager) {
        mDownloadManager = new HttpDownloadManager(this);
        connect(mDownloadManager, &HttpDownloadManager::signalDownloadFileName, this, [this](const QString &name) {
            mReceivedBytes = 0;
            emit downloadFileName(name);
        });
        connect(mDownloadManager, &HttpDownloadManager::signalDownloadProcess, this,
                [this](qlonglong received, qlonglong total) {
                    if (mState != Downloading)
                        return;
                    mReceivedBytes = received;
                    if (mTotalBytes > 0)
                        mPercent = int(double(mDownloadedBytes + received) / double(mTotalBytes) * kDownloadShare);
                    emit downloadProgress(received, total);
                });
        connect(mDownloadManager, &HttpDownloadManager::signalReplyFinished, this, &CopyJob::onReplyFinished);
        connect(mDownloadManager, &HttpDownloadManager::signalDownloadError, this, [this] { mDownloadFailed = true; });
    }
    mDownloadManager->setStallTimeout(mStallTimeoutMs);
    QList<QString> urls = mObjPathList;
    QList<QString> paths = mLocalPathList;
    // A file holds no more than its record lists: a longer or endless answer stops there.
    QList<qint64> sizes;
    for (const VideoFileItemInfo &info : mFiles)
        sizes.append(RecordSelection::sizeOf(info));
    mDownloadManager->startHttpFile(urls, paths, sizes);
    return true;
}

void CopyJob::onReplyFinished(int statusCode, qlonglong fileSize)
{
    Q_UNUSED(fileSize)
    if (mState != Downloading)
        return;
    const int index = mFinishedDownloads;
    if (mDownloadFailed || statusCode < 200 || statusCode >= 300 || index >= mLocalPathList.size()) {
        fail(DownloadFailed);
        return;
    }
    // The listed size is what arrived, or the file is not the one the listing named.
    const qint64 size = QFileInfo(mLocalPathList.at(index)).size();
    if (size != RecordSelection::sizeOf(mFiles.at(index))) {
        Logger::s_add(QStringLiteral("Copy job: \"%1\" arrived with %2 bytes, listed with %3")
                          .arg(mFiles.at(index).name.left(64))
                          .arg(size)
                          .arg(mFiles.at(index).size.left(20)));
        fail(DownloadFailed);
        return;
    }
    mDownloadedBytes += size;
    mReceivedBytes = 0;
    ++mFinishedDownloads;
    if (mFinishedDownloads == mLocalPathList.size())
        startCopyPhase();
}

void CopyJob::startCopyPhase()
{
    mState = Copying;
    mPercent = int(kDownloadShare);
    emit copyStarted();
    // The thread gets copies of what it reads and a copier of its own.
    auto copier = std::make_shared<UDiskCopier>();
    copier->setStickRoot(mUDiskName);
    connect(copier.get(), &UDiskCopier::updateCopyTotalInfo, this, &CopyJob::copyTotalInfo, Qt::DirectConnection);
    connect(copier.get(), &UDiskCopier::updateCopySignalInfo, this, &CopyJob::copySignalInfo, Qt::DirectConnection);
    mCopier = copier;
    const QString dayDir = UDiskCopier::dayFolder(mDate);
    const QStringList paths = mLocalPathList;
    const bool wholeDay = mCopyWholeDay;
    mWorker = QThread::create([this, copier, dayDir, paths, wholeDay] {
        copier->onCopyLocalFileToUDisk(dayDir, paths, wholeDay);
        emit copyFinished();
    });
    mWorker->setParent(this);
    const int job = mJob;
    connect(mWorker, &QThread::finished, this, [this, job] { onWorkerEnded(job); });
    connect(mWorker, &QThread::finished, mWorker, &QObject::deleteLater);
    mWorker->start();
}

void CopyJob::onWorkerEnded(int job)
{
    if (job != mJob)
        return;
    mWorker = nullptr;
    if (mState == Cancelled) {
        emit ended();
        return;
    }
    const UDiskCopier::Failure failure = mCopier->failureKind();
    if (failure != UDiskCopier::NoFailure) {
        Logger::s_add(QStringLiteral("Copy to the stick failed: ") + mCopier->failure());
        fail(failure == UDiskCopier::StickRemoved  ? StickRemoved
             : failure == UDiskCopier::StickFull   ? StickFull
             : failure == UDiskCopier::LinkOnStick ? LinkOnStick
                                                   : CopyFailed);
        return;
    }
    mState = Finished;
    mPercent = 100;
    emit ended();
}

void CopyJob::fail(Failure failure)
{
    if (mDownloadManager)
        mDownloadManager->stopHttpFile();
    // A job that failed before its copy leaves nothing of itself in the application folder;
    // what a failed copy did not keep on the stick stays here.
    if (mState != Copying)
        UDiskCopier::deleteDirectory(UDiskCopier::dayFolder(mDate));
    mState = Failed;
    mFailure = failure;
    emit ended();
}

void CopyJob::cancel()
{
    if (mState == Downloading) {
        // Downloads stopped here leave nothing behind.
        mDownloadManager->stopHttpFile();
        mState = Cancelled;
        UDiskCopier::deleteDirectory(UDiskCopier::dayFolder(mDate));
        emit ended();
    } else if (mState == Copying) {
        // The copy removes the file it was writing and the day folder; the job ends with its thread.
        mCopier->cancel();
        mState = Cancelled;
    }
}
