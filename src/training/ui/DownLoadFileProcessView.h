#pragma once

#include "CopyJob.h"
#include "VideoFileItemInfo.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QString>

class CircleProgressWidget;
class QLabel;
class QProgressBar;
class QToolButton;

// The copy dialog of the video files page: shows the progress of a copy job (the file in
// progress and the whole job) and asks before a job is given up; the job itself, its
// downloads, its copy thread and its checks, is a CopyJob.
class DownLoadFileProcessView : public QDialog
{
    Q_OBJECT
public:
    explicit DownLoadFileProcessView(QWidget *parent = nullptr);
    ~DownLoadFileProcessView() override;

    // Starts a job (nothing happens while the last one is busy); totalSize is the sum the
    // page computed from the same records, which the job checks itself.
    void downloadFilesToUDisk(const QList<VideoFileItemInfo> &files, QString uDiskName, qint64 totalSize, QString date,
                              bool copyWholeDay);

    CopyJob *job() const { return mJob; }
    CopyJob::State jobState() const { return mJob->state(); }
    // Until the job's thread has ended, also after a cancel.
    bool isBusy() const { return mJob->isBusy(); }
    // Why the last job failed; empty when it did not.
    QString errorText() const;
    QStringList localPaths() const { return mJob->localPaths(); }
    CircleProgressWidget *circleWidget() const { return mCircleWidget; }
    int totalPercent() const;
    // Test seam: the downloader's stall time-out of the next jobs.
    void setDownloadStallTimeout(int ms) { mJob->setStallTimeout(ms); }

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
    void onDownloadProcess(qlonglong bytesReceived, qlonglong bytesTotal);
    void onSetCurDownloadFileName(QString name);
    void onCloseView();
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
    void onJobEnded();
    void showFailure();
    void onCopyTotalInfo(int count, qlonglong copiedBytes);
    void onCopySignalInfo(qlonglong curByte, qlonglong totalByte, QString fileName);
    void showTotalPercent();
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

    CopyJob *mJob = nullptr;
    QElapsedTimer mClock;
    qint64 mLastSampleMs = 0;
    qint64 mLastBytesReceived = 0;
    qint64 mWindowBytes = 0;
    QString mFileTimeLeft;
    QString mTotalTimeLeft;
    bool mDragging = false;
    QPoint mPressPos;
    CircleProgressWidget *mCircleWidget = nullptr;
    // The job reached its copy phase (a cancel then still reports the end of the job).
    bool mCopyPhase = false;
};
