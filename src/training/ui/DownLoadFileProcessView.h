#pragma once

#include "VideoFileItemInfo.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QString>

class CircleProgressWidget;
class HttpDownloadManager;
class QLabel;
class QProgressBar;
class QToolButton;
class UDiskCopier;

// One copy job of the video files page: downloads the chosen recordings from the device
// into the application folder's day folder, copies them to the USB stick on a worker
// thread and removes the day folder again, showing the progress of the file and the job.
class DownLoadFileProcessView : public QDialog
{
    Q_OBJECT
public:
    enum JobState { Idle, Downloading, Copying, Finished, Failed, Cancelled };

    explicit DownLoadFileProcessView(QWidget *parent = nullptr);
    ~DownLoadFileProcessView() override;

    void downloadFilesToUDisk(const QList<VideoFileItemInfo> &files, QString uDiskName, qint64 totalSize, QString date,
                              bool copyWholeDay);

    JobState jobState() const { return mState; }
    bool isBusy() const { return mState == Downloading || mState == Copying; }
    QString errorText() const { return mErrorText; }
    QStringList localPaths() const { return mLocalPathList; }
    CircleProgressWidget *circleWidget() const { return mCircleWidget; }
    int totalPercent() const;
    // Test seam: the downloader's stall time-out of the next jobs.
    void setDownloadStallTimeout(int ms) { mStallTimeoutMs = ms; }

    // The local file of a record in the job's folders, or empty when its name or
    // category does not fit.
    static QString localPathFor(const VideoFileItemInfo &info, const QString &dayFolder);

    static QString transformUnit(qlonglong bytes, bool isSpeed);
    static QString transformUnit(qlonglong bytes);
    static QString transformTime(qlonglong seconds);

signals:
    void copyFileFinished();
    void allFileFinished();
    void updateUdiskInfo(QString uDiskName);
    void cancelCopyFile();
    void updateCopyTotalInfo(qlonglong curFileSize);
    void updateCopySignalInfo(qlonglong curByte, qlonglong totalByte, QString fileName);
    void fileCopying();

public slots:
    void initView();
    void close();
    void reset();
    bool createdFloder(QString &path);
    void onDownloadProcess(qlonglong bytesReceived, qlonglong bytesTotal);
    void onReplyFinished(int statusCode, qlonglong fileSize);
    void onSetCurDownloadFileName(QString name);
    void onCloseView();
    void onCopyLocalFileToUDisk();
    bool copyDirectoryFiles(QString fromDir, QString toDir, bool coverFileIfExist);
    bool copyFile(QString fromPath, QString outPath);
    bool deleteDirectory(QString path);
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildForm();
    void retranslateForm();
    void sendToBackground();
    void failJob(const QString &text);
    void startCopyPhase();
    void onCopyFinished();
    void onCopyTotalInfo(qlonglong curFileSize);
    void onCopySignalInfo(qlonglong curByte, qlonglong totalByte, QString fileName);
    static int percent(qint64 part, qint64 whole);
    static QString gib(qint64 bytes);

    // Form
    QWidget *mWidgetTitle = nullptr;
    QLabel *mLabelTitle = nullptr;
    QToolButton *mToolButtonClose = nullptr;
    QLabel *mLabelSignalTitle = nullptr;
    QLabel *mLabelSignalPercent = nullptr;
    QProgressBar *mProgressBarSignal = nullptr;
    QLabel *mLabelSignalInfo = nullptr;
    QLabel *mLabelTotalTitle = nullptr;
    QLabel *mLabelTotalPercent = nullptr;
    QProgressBar *mProgressBarTotal = nullptr;
    QLabel *mLabelTotalInfo = nullptr;
    QToolButton *mToolButtonCancel = nullptr;
    QToolButton *mToolButtonHide = nullptr;

    QList<VideoFileItemInfo> mFiles;
    qint64 mDownloadedBytes = 0;
    qint64 mTotalBytes = 0;
    QString mUDiskName;
    QString mDate;
    QString mDemosDir;
    QString mPracticeTeacherDir;
    QElapsedTimer mClock;
    qint64 mLastSampleMs = 0;
    qint64 mLastBytesReceived = 0;
    qint64 mWindowBytes = 0;
    QString mFileTimeLeft;
    QString mTotalTimeLeft;
    HttpDownloadManager *mDownloadManager = nullptr;
    qint64 mCopiedBytes = 0;
    bool mDragging = false;
    QPoint mPressPos;
    bool mCopyWholeDay = false;
    QList<QString> mObjPathList;
    QList<QString> mLocalPathList;
    CircleProgressWidget *mCircleWidget = nullptr;

    UDiskCopier *mCopier = nullptr;
    QThread *mWorker = nullptr;
    JobState mState = Idle;
    QString mErrorText;
    int mFinishedDownloads = 0;
    bool mDownloadFailed = false;
    int mStallTimeoutMs = 30000;
    int mJob = 0;
};
