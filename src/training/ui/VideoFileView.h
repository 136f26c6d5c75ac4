#pragma once

#include "RecordFilesInfo.h"
#include "VideoFileItemInfo.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class CustomCalendarWidget;
class DeviceCommandLine;
class DownLoadFileProcessView;
class FileListBar;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QResizeEvent;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ReviewDemosRecord;
class UDiskInfoView;
class ViewRecordBtnWidget;

// The video files page: a calendar, the day's recordings in category folders and file
// tiles, a play window, and the copy of folders and files to a USB stick.
class VideoFileView : public QWidget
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
    CustomCalendarWidget *calendar() const { return mCalendar; }
    UDiskInfoView *uDiskView() const { return mUDiskView; }
    DownLoadFileProcessView *downloadView() const { return mDownLoadView; }
    ReviewDemosRecord *playWindow() const { return mPlayVideoView; }
    ViewRecordBtnWidget *toolBar() const { return mBtnWidget; }
    int currentFilesPage() const;
    QList<QToolButton *> fileTiles() const;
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
    void buildForm();
    QToolButton *makeFolderButton(const QString &name, QWidget *page);
    void filterRecordFiles(const QString &include, const QString &exclude, const QString &category, bool checkOnly);
    void showFileTiles(const QList<VideoFileItemInfo> &files);
    void clearFileTiles();
    void showNoFileHint(bool show);
    void openFolder(QToolButton *button, const QString &include, const QString &exclude, const QString &category,
                    CilckedRecordFilesType type);
    void toggleFolder(QToolButton *button);
    void toggleTile(QToolButton *tile);
    // The page's line of device requests, made when the page opens (or first needs one).
    DeviceCommandLine *line();
    void onTodayLoaded(const QDate &today);
    void showDay(bool loaded);
    void applyScale();

    // Form
    QWidget *mWidgetVideoFile = nullptr;
    QWidget *mWidgetCopyFile = nullptr;
    QWidget *mWidgetCalendar = nullptr;
    CustomCalendarWidget *mCalendar = nullptr;
    QVBoxLayout *mVerticalLayout2 = nullptr;
    QHBoxLayout *mCrumbLayout = nullptr;
    QStackedWidget *mStackedWidgetFiles = nullptr;
    QWidget *mFilesPage1 = nullptr;
    QWidget *mFilesPage2 = nullptr;
    QWidget *mFilesPage3 = nullptr;
    QGridLayout *mFilesGrid1 = nullptr;
    QGridLayout *mFilesGrid2 = nullptr;
    QToolButton *mToolButtonSF = nullptr;
    QToolButton *mToolButtonFZ = nullptr;
    QToolButton *mToolButtonTeacher = nullptr;
    QToolButton *mToolButtonStudentGroup1 = nullptr;
    QToolButton *mToolButtonStudentGroup2 = nullptr;
    QToolButton *mToolButtonStudentGroup3 = nullptr;
    FileListBar *mScrollArea = nullptr;
    QWidget *mScrollContents = nullptr;
    QGridLayout *mTileGrid = nullptr;
    QLabel *mLabelLoading = nullptr;
    QToolButton *mToolButtonFilePage1 = nullptr;
    QToolButton *mToolButtonFilePage2 = nullptr;
    QToolButton *mToolButtonFilePage3 = nullptr;
    QLabel *mLabel = nullptr;
    UDiskInfoView *mUDiskView = nullptr;
    QLabel *mLabelCopyTip = nullptr;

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
