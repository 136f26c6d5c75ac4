#pragma once

#include "VideoFileItemInfo.h"

#include <QCoreApplication>
#include <QIcon>
#include <QList>
#include <QWidget>

class CustomCalendarWidget;
class FileListBar;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class UDiskInfoView;

// The look of the video files page (VideoFileView): the calendar, the stack of folder pages
// (demonstrations and practice, the practice groups, the file tiles, loading), the crumbs
// below it, the stick's box and the copy tip; sized to the screen, and the day's file tiles
// placed in rows of five. Its texts are the page's own (its translation context).
class VideoFileViewForm : public QWidget
{
    Q_DECLARE_TR_FUNCTIONS(VideoFileView)
public:
    explicit VideoFileViewForm(QWidget *parent = nullptr);

    CustomCalendarWidget *calendar() const { return mCalendar; }
    UDiskInfoView *uDiskView() const { return mUDiskView; }
    // 0 folders, 1 practice groups, 2 file tiles, 3 loading.
    int currentFilesPage() const;
    QList<QToolButton *> fileTiles() const;

protected:
    // The property of a tile that holds its record (a VideoFileItemInfo).
    static const char *const kRecordProperty;
    static QIcon folderIcon(bool selected);
    static QIcon fileIcon(bool selected);
    // Screen width over the design width 1920.
    static double scaleDivisor();

    // The tiles of files, named as the stick's copies are, in place of the last ones; none:
    // the no-file hint instead.
    QList<QToolButton *> placeFileTiles(const QList<VideoFileItemInfo> &files);
    void removeFileTiles();
    void showNoFileHint(bool show);
    // Sizes and spaces at the screen's scale.
    void applyScale();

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

private:
    void buildForm();
    QToolButton *makeFolderButton(const QString &name, QWidget *page);
};
