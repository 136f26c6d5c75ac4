#pragma once

#include "RecordFilesInfo.h"
#include "VideoFileItemInfo.h"
#include "VideoFileViewForm.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

class DeviceCommandLine;
class DownLoadFileProcessView;
class QResizeEvent;
class QToolButton;
class ReviewDemosRecord;
class ViewRecordBtnWidget;

// The video files page, on its form (VideoFileViewForm): the listing of the day picked on the
// calendar, its recordings in category folders and file tiles, a play window, and the choice
// and copy of folders and files to a USB stick.
class VideoFileView : public VideoFileViewForm
{
    Q_OBJECT
public:
    enum CilckedRecordFilesType {
        DemosFiles = 0,
        PracticeFiles = 1,
        TeacherFiles = 2,
        StudentGroup1Files = 3,
        StudentGroup2Files = 4,
        StudentGroup3Files = 5
    };
    Q_ENUM(CilckedRecordFilesType)

    explicit VideoFileView(QWidget *parent = nullptr);
    ~VideoFileView() override;

    void start();
    bool stop();
    void retranslateUI();

    // For the training bar's tests and the lead's wiring.
    DownLoadFileProcessView *downloadView() const { return mDownLoadView; }
    ReviewDemosRecord *playWindow() const { return mPlayVideoView; }
    ViewRecordBtnWidget *toolBar() const { return mBtnWidget; }
    bool isSelecting() const { return mIsSelecting; }
    bool isCopying() const { return mIsCopying; }
    // The listings of the open page; null while the page is closed.
    DeviceCommandLine *commandLine() const;

signals:
    void closeView();

public slots:
    void onClickedDateChange(QDate date);
    void onClickedSFJXBtn();
    void onClickedFZSCBtn();
    void onClickedTeacherBtn();
    void onClickedStudentGroup1Btn();
    void onClickedStudentGroup2Btn();
    void onClickedStudentGroup3Btn();
    void onClickedFilesChangeGroupBtn();
    void onClickedFilesChange(VideoFileView::CilckedRecordFilesType type);
    void onClickedPlayVideo();
    void onClickedCopyBtn();
    void onClickedSureCopyBtn();
    void onClickedCancelCopyBtn();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void filterRecordFiles(const QString &include, const QString &exclude, const QString &category, bool checkOnly);
    void showFileTiles(const QList<VideoFileItemInfo> &files);
    void clearFileTiles();
    void openFolder(QToolButton *button, const QString &include, const QString &exclude, const QString &category,
                    CilckedRecordFilesType type);
    void toggleFolder(QToolButton *button);
    void toggleTile(QToolButton *tile);
    // The page's line of device requests, made when the page opens (or first needs one).
    DeviceCommandLine *line();
    void onTodayLoaded(const QDate &today);
    void showDay(bool loaded);

    QPointer<DeviceCommandLine> mLine;
    RecordFilesInfo mRecordFilesInfo;
    QString mDate;
    QList<VideoFileItemInfo> mFilterFiles;
    ReviewDemosRecord *mPlayVideoView = nullptr;
    ViewRecordBtnWidget *mBtnWidget = nullptr;
    bool mIsSelecting = false;
    bool mIsCopying = false;
    QList<QToolButton *> mSelectedFolders;
    QList<QToolButton *> mSelectedFiles;
    QList<VideoFileItemInfo> mCopyFiles;
    DownLoadFileProcessView *mDownLoadView = nullptr;
    int mLoadGeneration = 0;
};
