#pragma once

#include "VideoFileItemInfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class HttpDownloadManager;
class QThread;
class UDiskCopier;

// One copy of recordings to a USB stick: checks the job, downloads the recordings from the
// device's file server into the application folder's day folder, copies them to the stick
// on a worker thread and removes the day folder again once every recording is kept on the
// stick (a copy that failed leaves the recordings here). Every job has a copier, lists and
// thread of its own, so the last chunk of a cancelled copy never touches the next job; a
// job is busy until its thread has ended.
class CopyJob : public QObject
{
    Q_OBJECT
public:
    enum State { Idle, Downloading, Copying, Finished, Failed, Cancelled };
    Q_ENUM(State)
    enum Failure {
        NoFailure,
        InvalidDay,
        RefusedFile,
        NothingToCopy,
        NoStick,
        StickFull,
        LocalFull,
        DownloadFailed,
        StickRemoved,
        CopyFailed,
        LinkOnStick
    };
    Q_ENUM(Failure)

    // Downloads fill the job's progress to this share, copies the rest.
    static constexpr double kDownloadShare = 80.0;

    explicit CopyJob(QObject *parent = nullptr);
    // Cancels a running job and waits for its thread.
    ~CopyJob() override;

    // Starts a job of the records of day (yyyyMMdd) to the stick uDiskName: the files one
    // by one to the stick's root, or with copyWholeDay the day's folder tree. False, and
    // nothing changes, while the last job is busy.
    bool start(const QList<VideoFileItemInfo> &files, const QString &uDiskName, const QString &date, bool copyWholeDay);
    // Downloads stop at once and leave nothing behind; a copy stops after its chunk and
    // removes the file it was writing.
    void cancel();
    // Milliseconds without data after which a download is given up (next jobs).
    void setStallTimeout(int ms) { mStallTimeoutMs = ms; }

    State state() const { return mState; }
    bool isBusy() const;
    Failure failure() const { return mFailure; }
    int fileCount() const { return mFiles.size(); }
    int copiedCount() const { return mCopiedShown; }
    qint64 totalBytes() const { return mTotalBytes; }
    qint64 downloadedBytes() const { return mDownloadedBytes; }
    qint64 copiedBytes() const { return mCopiedBytes; }
    QString uDiskName() const { return mUDiskName; }
    QStringList urls() const { return mObjPathList; }
    QStringList localPaths() const { return mLocalPathList; }
    // 0..100: the downloads fill the first 80, each copied file its share of the last 20.
    int totalPercent() const { return mPercent; }

    // The local file of a record in a day folder's tree (folder names of the interface
    // language), or empty when its name or category does not fit.
    static QString localPathFor(const VideoFileItemInfo &info, const QString &dayFolder);

signals:
    void downloadFileName(QString name);
    // The file being downloaded (bytesTotal -1 while its length is unknown).
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void copyStarted();
    // On the copy thread: a file was copied to the stick; before each chunk of a file.
    void copyTotalInfo(qlonglong curFileSize);
    void copySignalInfo(qlonglong curByte, qlonglong totalByte, QString fileName);
    // On the copy thread: the copy routine has returned.
    void copyFinished();
    // On the GUI thread, after copyTotalInfo: the count and bytes copied so far.
    void fileCopied(int count, qlonglong copiedBytes);
    // The job finished, failed or was cancelled, and its thread (if any) has ended.
    void ended();

private slots:
    void onReplyFinished(int statusCode, qlonglong fileSize);

private:
    void fail(Failure failure);
    void startCopyPhase();
    void onWorkerEnded(int job);
    static bool createdFloder(const QString &path);

    QList<VideoFileItemInfo> mFiles;
    QString mUDiskName;
    QString mDate;
    bool mCopyWholeDay = false;
    QStringList mObjPathList;
    QStringList mLocalPathList;
    qint64 mTotalBytes = 0;
    qint64 mDownloadedBytes = 0;
    qint64 mReceivedBytes = 0; // of the file being downloaded
    qint64 mCopiedBytes = 0;
    int mCopiedShown = 0;
    int mPercent = 0;
    int mFinishedDownloads = 0;
    bool mDownloadFailed = false;
    State mState = Idle;
    Failure mFailure = NoFailure;
    int mStallTimeoutMs;
    int mJob = 0;
    HttpDownloadManager *mDownloadManager = nullptr;
    std::shared_ptr<UDiskCopier> mCopier;
    QThread *mWorker = nullptr;
};
