#include "VideoFileView.h"

#include "CustomCalendarWidget.h"
#include "DeviceCommandLine.h"
#include "DownLoadFileProcessView.h"
#include "FileListBar.h"
#include "MessageBoxCustom.h"
#include "PageWindowFollower.h"
#include "RecordSelection.h"
#include "ReviewDemosRecord.h"
#include "ScreenGeometry.h"
#include "Settings.h"
#include "UDiskInfoView.h"
#include "VideoApi.h"
#include "ViewRecordBtnWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace {

const QString kLinkStyle = QStringLiteral(
    "font-size:18px;font-family:\"Microsoft YaHei\";font-weight:500;line-height:25px;color:#75C9F8;border:0px;");
const QString kCurrentStyle = QStringLiteral(
    "font-size:18px;font-family:\"Microsoft YaHei\";font-weight:500;line-height:25px;color:#FFFFFF;border:0px;");

struct Filter
{
    const char *include;
    const char *exclude;
    const char *category;
};
const Filter kSF{"teacher", "teacher_full", "sf"};
const Filter kTeacher{"teacher", "teacher_full", "teacher"};
const Filter kGroup1{"student1", "student_full", "student1"};
const Filter kGroup2{"student2", "student_full", "student2"};
const Filter kGroup3{"student3", "student_full", "student3"};

void boxInformation(const QString &subject, const QString &message)
{
    MessageBoxCustom::showSubjectMessage(nullptr, VideoFileView::tr("Information"), subject, Qt::AlignCenter, message,
                                         Qt::AlignHCenter | Qt::AlignTop, VideoFileView::tr("Got it"), QString(),
                                         MessageBoxCustom::PrimaryOk);
}

void plainInformation(const QString &message)
{
    MessageBoxCustom::showMessage(nullptr, VideoFileView::tr("Information"), message, VideoFileView::tr("Got it"),
                                  QString(), MessageBoxCustom::PrimaryOk);
}

} // namespace

VideoFileView::VideoFileView(QWidget *parent)
    : VideoFileViewForm(parent)
{
    mIsSelecting = false;

    mPlayVideoView = new ReviewDemosRecord(true, nullptr);
    mPlayVideoView->setObjectName(QStringLiteral("mPlayVideoView"));
    mPlayVideoView->hide();
    new PageWindowFollower(mPlayVideoView, this);
    mPlayVideoView->setStyleSheet(QStringLiteral("#mPlayVideoView{background:rgba(51,51,51,1);}"));
    setStyleSheet(QStringLiteral("#FilesPage3{background-color:#222222}"));
    setAttribute(Qt::WA_StyledBackground);

    mDownLoadView = new DownLoadFileProcessView(nullptr);
    // A window of its own, above the page's.
    new PageWindowFollower(mDownLoadView, this);
    connect(mDownLoadView, &DownLoadFileProcessView::allFileFinished, mDownLoadView, [this] {
        onClickedCancelCopyBtn();
        mIsCopying = false;
    });
    connect(mDownLoadView, &DownLoadFileProcessView::cancelCopyFile, mDownLoadView, [this] {
        onClickedCancelCopyBtn();
        mIsCopying = false;
    });
    connect(mDownLoadView, &DownLoadFileProcessView::fileCopying, mDownLoadView, [this] {
        onClickedCancelCopyBtn();
        mIsCopying = true;
    });
    connect(mDownLoadView, &DownLoadFileProcessView::updateUdiskInfo, mDownLoadView,
            [this](const QString &name) { mUDiskView->refreshUDiskInfo(name); });

    for (QToolButton *b : {mToolButtonSF, mToolButtonFZ, mToolButtonTeacher, mToolButtonStudentGroup1,
                           mToolButtonStudentGroup2, mToolButtonStudentGroup3})
        b->setObjectName(QStringLiteral("toolButtonTrainingUI4"));
    mLabelLoading->setStyleSheet(
        QStringLiteral("font-size:42px; font-family:\"Microsoft YaHei\"; color:rgba(216,216,216,1);"));
    connect(mToolButtonSF, &QToolButton::clicked, this, &VideoFileView::onClickedSFJXBtn);
    connect(mToolButtonFZ, &QToolButton::clicked, this, &VideoFileView::onClickedFZSCBtn);
    connect(mToolButtonTeacher, &QToolButton::clicked, this, &VideoFileView::onClickedTeacherBtn);
    connect(mToolButtonStudentGroup1, &QToolButton::clicked, this, &VideoFileView::onClickedStudentGroup1Btn);
    connect(mToolButtonStudentGroup2, &QToolButton::clicked, this, &VideoFileView::onClickedStudentGroup2Btn);
    connect(mToolButtonStudentGroup3, &QToolButton::clicked, this, &VideoFileView::onClickedStudentGroup3Btn);
    for (QToolButton *b : {mToolButtonFilePage1, mToolButtonFilePage2, mToolButtonFilePage3})
        connect(b, &QToolButton::clicked, this, &VideoFileView::onClickedFilesChangeGroupBtn);
    mStackedWidgetFiles->setCurrentIndex(0);

    connect(mCalendar, &QCalendarWidget::clicked, this, &VideoFileView::onClickedDateChange);
    mUDiskView->initView();

    mBtnWidget = new ViewRecordBtnWidget(this);
    connect(mBtnWidget, &ViewRecordBtnWidget::quitTraining, this, &VideoFileView::closeView);
    connect(mBtnWidget, &ViewRecordBtnWidget::quitTraining, mBtnWidget, &QWidget::close);
    connect(mBtnWidget, &ViewRecordBtnWidget::copyFile, this, &VideoFileView::onClickedCopyBtn);
    connect(mBtnWidget, &ViewRecordBtnWidget::sureCopy, this, &VideoFileView::onClickedSureCopyBtn);
    connect(mBtnWidget, &ViewRecordBtnWidget::cancelCopy, this, &VideoFileView::onClickedCancelCopyBtn);

    mToolButtonStudentGroup3->hide();
    retranslateUI();
}

VideoFileView::~VideoFileView()
{
    delete mPlayVideoView;
    delete mDownLoadView;
}

DeviceCommandLine *VideoFileView::commandLine() const
{
    return mLine;
}

DeviceCommandLine *VideoFileView::line()
{
    if (!mLine)
        mLine = new DeviceCommandLine(this);
    return mLine;
}

void VideoFileView::start()
{
    const int generation = ++mLoadGeneration;
    mBtnWidget->showCopyPage();
    mBtnWidget->show();
    mStackedWidgetFiles->setCurrentIndex(3);
    mToolButtonFilePage1->hide();
    mToolButtonFilePage2->hide();
    mToolButtonFilePage3->hide();
    mLabelCopyTip->hide();
    mIsSelecting = false;
    for (QToolButton *b : {mToolButtonSF, mToolButtonFZ, mToolButtonTeacher, mToolButtonStudentGroup1,
                           mToolButtonStudentGroup2, mToolButtonStudentGroup3})
        b->setIcon(folderIcon(false));
    const QVariant students = Settings().isAppStudents();
    mToolButtonFZ->setVisible(students.isNull() ? true : students.toBool());

    // A line of its own for this opening: a listing an earlier one still waits for is dropped.
    if (mLine)
        mLine->end();
    mLine = new DeviceCommandLine(this);
    mRecordFilesInfo.dirs.clear();
    const QDate today = QDate::currentDate();
    auto listing = std::make_shared<RecordFilesInfo>();
    mLine->add(
        [listing, today](VideoApi &api) {
            return api.getRecordFilesByDate(today.toString(QStringLiteral("yyyyMMdd")), *listing);
        },
        [this, generation, listing, today](bool ok, VideoApi &) {
            if (generation != mLoadGeneration)
                return;
            mRecordFilesInfo = *listing;
            // A failure leaves the loading page until a day is picked.
            if (ok)
                onTodayLoaded(today);
        },
        QStringLiteral("listing"));
}

void VideoFileView::onTodayLoaded(const QDate &today)
{
    const int generation = mLoadGeneration;
    QPointer<VideoFileView> self(this);
    mCalendar->loadRecordDays(today);
    if (!self || generation != mLoadGeneration)
        return;
    mCalendar->setCurrentPage(today.year(), today.month());
    mCalendar->setSelectedDate(today);
    onClickedDateChange(today);
}

bool VideoFileView::stop()
{
    ++mLoadGeneration;
    emit closeView();
    if (mPlayVideoView->isVisible())
        mPlayVideoView->stop();
    mBtnWidget->close();
    if (mLine)
        mLine->end();
    return true;
}

void VideoFileView::onClickedDateChange(QDate date)
{
    // The list shown always belongs to the last day picked: a day picked while another one
    // loads is asked for after it, and only its answer is shown.
    const int generation = ++mLoadGeneration;
    clearFileTiles();
    mDate = date.toString(QStringLiteral("yyyyMMdd"));
    mRecordFilesInfo.dirs.clear();
    const QString day = mDate.left(8);
    auto listing = std::make_shared<RecordFilesInfo>();
    line()->add([listing, day](VideoApi &api) { return api.getRecordFilesByDate(day, *listing); },
                [this, generation, listing](bool ok, VideoApi &) {
                    if (generation != mLoadGeneration)
                        return;
                    mRecordFilesInfo = *listing;
                    showDay(ok);
                },
                QStringLiteral("listing"));
}

void VideoFileView::showDay(bool loaded)
{
    if (!loaded) {
        mStackedWidgetFiles->setCurrentIndex(2);
        showNoFileHint(true);
        return;
    }
    filterRecordFiles(QStringLiteral("teacher"), QStringLiteral("teacher_full"), QString(), true);
    if (!mFilterFiles.isEmpty()) {
        mStackedWidgetFiles->setCurrentIndex(0);
    } else {
        mStackedWidgetFiles->setCurrentIndex(2);
        showNoFileHint(true);
    }
    mToolButtonFilePage1->hide();
    mToolButtonFilePage2->hide();
    mToolButtonFilePage3->hide();
    for (QToolButton *b : qAsConst(mSelectedFolders))
        b->setIcon(folderIcon(false));
    mSelectedFolders.clear();
}

void VideoFileView::filterRecordFiles(const QString &include, const QString &exclude, const QString &category,
                                      bool checkOnly)
{
    mFilterFiles = RecordSelection::select(mRecordFilesInfo, include, exclude, category, mDate, checkOnly);
    if (!checkOnly && !mIsSelecting)
        showFileTiles(mFilterFiles);
}

void VideoFileView::openFolder(QToolButton *button, const QString &include, const QString &exclude,
                               const QString &category, CilckedRecordFilesType type)
{
    if (mIsSelecting) {
        toggleFolder(button);
        return;
    }
    button->setIcon(folderIcon(false));
    mStackedWidgetFiles->setCurrentIndex(2);
    filterRecordFiles(include, exclude, category, false);
    onClickedFilesChange(type);
}

void VideoFileView::onClickedSFJXBtn()
{
    openFolder(mToolButtonSF, QLatin1String(kSF.include), QLatin1String(kSF.exclude), QLatin1String(kSF.category),
               DemosFiles);
}

void VideoFileView::onClickedFZSCBtn()
{
    if (mIsSelecting) {
        toggleFolder(mToolButtonFZ);
        return;
    }
    mToolButtonFZ->setIcon(folderIcon(false));
    mStackedWidgetFiles->setCurrentIndex(1);
    onClickedFilesChange(PracticeFiles);
}

void VideoFileView::onClickedTeacherBtn()
{
    openFolder(mToolButtonTeacher, QLatin1String(kTeacher.include), QLatin1String(kTeacher.exclude),
               QLatin1String(kTeacher.category), TeacherFiles);
}

void VideoFileView::onClickedStudentGroup1Btn()
{
    openFolder(mToolButtonStudentGroup1, QLatin1String(kGroup1.include), QLatin1String(kGroup1.exclude),
               QLatin1String(kGroup1.category), StudentGroup1Files);
}

void VideoFileView::onClickedStudentGroup2Btn()
{
    openFolder(mToolButtonStudentGroup2, QLatin1String(kGroup2.include), QLatin1String(kGroup2.exclude),
               QLatin1String(kGroup2.category), StudentGroup2Files);
}

void VideoFileView::onClickedStudentGroup3Btn()
{
    openFolder(mToolButtonStudentGroup3, QLatin1String(kGroup3.include), QLatin1String(kGroup3.exclude),
               QLatin1String(kGroup3.category), StudentGroup3Files);
}

void VideoFileView::onClickedFilesChange(VideoFileView::CilckedRecordFilesType type)
{
    if (type < DemosFiles || type > StudentGroup3Files)
        return;
    mToolButtonFilePage1->show();
    mToolButtonFilePage1->setStyleSheet(kLinkStyle);
    mToolButtonFilePage2->show();
    if (type == DemosFiles || type == PracticeFiles) {
        mToolButtonFilePage2->setText(type == DemosFiles ? tr("Demos") : tr("Practice"));
        mToolButtonFilePage2->setEnabled(false);
        mToolButtonFilePage2->setStyleSheet(kCurrentStyle);
        mToolButtonFilePage3->hide();
        return;
    }
    mToolButtonFilePage2->setText(tr("Practice") + QStringLiteral(" >"));
    mToolButtonFilePage2->setEnabled(true);
    mToolButtonFilePage2->setStyleSheet(kLinkStyle);
    mToolButtonFilePage3->show();
    mToolButtonFilePage3->setEnabled(false);
    mToolButtonFilePage3->setStyleSheet(kCurrentStyle);
    switch (type) {
    case TeacherFiles:
        mToolButtonFilePage3->setText(tr("Teacher"));
        break;
    case StudentGroup1Files:
        mToolButtonFilePage3->setText(tr("Student group one"));
        break;
    case StudentGroup2Files:
        mToolButtonFilePage3->setText(tr("Student group two"));
        break;
    default:
        mToolButtonFilePage3->setText(tr("Student group three"));
        break;
    }
}

void VideoFileView::onClickedFilesChangeGroupBtn()
{
    QObject *s = sender();
    if (s == mToolButtonFilePage1) {
        mStackedWidgetFiles->setCurrentIndex(0);
        mToolButtonFilePage1->hide();
        mToolButtonFilePage2->hide();
        mToolButtonFilePage3->hide();
    } else if (s == mToolButtonFilePage2) {
        mStackedWidgetFiles->setCurrentIndex(1);
        mToolButtonFilePage1->show();
        mToolButtonFilePage2->show();
        mToolButtonFilePage3->hide();
        mToolButtonFilePage2->setText(tr("Practice"));
        mToolButtonFilePage2->setEnabled(false);
        mToolButtonFilePage2->setStyleSheet(kCurrentStyle);
    } else if (s == mToolButtonFilePage3) {
        mStackedWidgetFiles->setCurrentIndex(2);
        mToolButtonFilePage1->show();
        mToolButtonFilePage2->show();
        mToolButtonFilePage3->hide();
    }
}

void VideoFileView::showFileTiles(const QList<VideoFileItemInfo> &files)
{
    clearFileTiles();
    for (QToolButton *tile : placeFileTiles(files))
        connect(tile, &QToolButton::clicked, this, &VideoFileView::onClickedPlayVideo);
}

void VideoFileView::clearFileTiles()
{
    removeFileTiles();
    mSelectedFiles.clear();
}

void VideoFileView::onClickedPlayVideo()
{
    auto *tile = qobject_cast<QToolButton *>(sender());
    if (!tile)
        return;
    if (mIsSelecting) {
        toggleTile(tile);
        return;
    }
    const QVariant data = tile->property(kRecordProperty);
    if (!data.canConvert<VideoFileItemInfo>())
        return;
    const VideoFileItemInfo info = data.value<VideoFileItemInfo>();
    const QString url = VideoApi::recordFileUrl(info.root, info.dir, info.name);
    mPlayVideoView->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()));
    mPlayVideoView->playRecord(url, tile->text());
    mPlayVideoView->show();
    // Over the page's window, which the training bar raises when it opens a page.
    mPlayVideoView->raise();
}

void VideoFileView::toggleFolder(QToolButton *button)
{
    if (mSelectedFolders.contains(button)) {
        button->setIcon(folderIcon(false));
        mSelectedFolders.removeAll(button);
    } else {
        button->setIcon(folderIcon(true));
        mSelectedFolders.append(button);
    }
}

void VideoFileView::toggleTile(QToolButton *tile)
{
    if (mSelectedFiles.contains(tile)) {
        tile->setIcon(fileIcon(false));
        mSelectedFiles.removeAll(tile);
    } else {
        tile->setIcon(fileIcon(true));
        mSelectedFiles.append(tile);
    }
}

void VideoFileView::onClickedCopyBtn()
{
    if (mIsCopying || mDownLoadView->isBusy()) {
        boxInformation(tr("File copying"), tr("There are files being copied, please wait and try again"));
        return;
    }
    if (mUDiskView->isHidden()) {
        boxInformation(tr("No USB device"), tr("No USB device found, please check if the USB is inserted"));
        return;
    }
    if (mStackedWidgetFiles->currentIndex() == 2) {
        mToolButtonFilePage1->hide();
        mToolButtonFilePage2->hide();
        mToolButtonFilePage3->hide();
    } else if (mStackedWidgetFiles->currentIndex() == 1) {
        mToolButtonFilePage1->hide();
        mToolButtonFilePage2->hide();
    }
    mSelectedFolders.clear();
    mSelectedFiles.clear();
    mLabelCopyTip->show();
    mBtnWidget->showSureCopyPage();
    mIsSelecting = true;
}

void VideoFileView::onClickedSureCopyBtn()
{
    mCopyFiles.clear();
    auto gather = [this](const Filter &f) {
        filterRecordFiles(QLatin1String(f.include), QLatin1String(f.exclude), QLatin1String(f.category), false);
        mCopyFiles.append(mFilterFiles);
    };
    for (QToolButton *b : qAsConst(mSelectedFolders)) {
        if (b == mToolButtonSF) {
            gather(kSF);
        } else if (b == mToolButtonFZ) {
            gather(kTeacher);
            gather(kGroup1);
            gather(kGroup2);
            gather(kGroup3);
        } else if (b == mToolButtonTeacher) {
            gather(kTeacher);
        } else if (b == mToolButtonStudentGroup1) {
            gather(kGroup1);
        } else if (b == mToolButtonStudentGroup2) {
            gather(kGroup2);
        } else if (b == mToolButtonStudentGroup3) {
            gather(kGroup3);
        }
    }
    for (QToolButton *tile : qAsConst(mSelectedFiles)) {
        const QVariant data = tile->property(kRecordProperty);
        if (data.canConvert<VideoFileItemInfo>())
            mCopyFiles.append(data.value<VideoFileItemInfo>());
    }
    // Sizes that do not read, or would overflow, refuse the job instead of counting 0.
    qint64 total = 0;
    bool sizesOk = true;
    for (const VideoFileItemInfo &info : qAsConst(mCopyFiles)) {
        const qint64 size = RecordSelection::sizeOf(info);
        if (size < 0 || total > std::numeric_limits<qint64>::max() - size) {
            sizesOk = false;
            break;
        }
        total += size;
    }
    if (mCopyFiles.isEmpty()) {
        plainInformation(mSelectedFolders.isEmpty() ? tr("Please select a folder or file")
                                                    : tr("There are no files in the folder of your choice"));
        return;
    }
    if (mDownLoadView->isBusy()) {
        boxInformation(tr("File copying"), tr("There are files being copied, please wait and try again"));
        return;
    }
    if (mUDiskView->isHidden()) {
        boxInformation(tr("No USB device"), tr("No USB device found, please check if the USB is inserted"));
        return;
    }
    if (!sizesOk) {
        boxInformation(tr("Copy failed"), tr("The device listed a file that cannot be copied"));
        return;
    }
    if (total >= mUDiskView->currentFreeBytes()) {
        boxInformation(tr("Copy failed"), tr("U disk is out of memory, please try again after cleaning"));
        return;
    }
    const bool copyWholeDay = !mSelectedFolders.isEmpty() && mSelectedFiles.isEmpty();
    mDownLoadView->downloadFilesToUDisk(mCopyFiles, mUDiskView->currentUDiskName(), total, mDate.left(8), copyWholeDay);
    mDownLoadView->exec();
}

void VideoFileView::onClickedCancelCopyBtn()
{
    if (mStackedWidgetFiles->currentIndex() == 2) {
        mToolButtonFilePage1->show();
        mToolButtonFilePage2->show();
        const QString second = mToolButtonFilePage2->text();
        mToolButtonFilePage3->setVisible(second != tr("Demos") && second != QStringLiteral("示范教学") &&
                                         second != QStringLiteral("Demos"));
    } else if (mStackedWidgetFiles->currentIndex() == 1) {
        mToolButtonFilePage1->show();
        mToolButtonFilePage2->show();
    }
    mLabelCopyTip->hide();
    mBtnWidget->showCopyPage();
    mIsSelecting = false;
    for (QToolButton *b : qAsConst(mSelectedFolders))
        b->setIcon(folderIcon(false));
    for (QToolButton *t : qAsConst(mSelectedFiles))
        t->setIcon(fileIcon(false));
}

void VideoFileView::retranslateUI()
{
    mToolButtonSF->setText(tr("示范教学"));
    mToolButtonFZ->setText(tr("分组实操"));
    mToolButtonTeacher->setText(tr("教师"));
    mToolButtonStudentGroup1->setText(tr("学生分组1"));
    mToolButtonStudentGroup2->setText(tr("学生分组2"));
    mToolButtonStudentGroup3->setText(tr("学生分组3"));
    mLabelLoading->setText(tr("Hard loading..."));
    mToolButtonFilePage1->setText(tr("All Video Files >"));
    mLabelCopyTip->setText(tr("请选择需要拷贝的文件"));
    mToolButtonFilePage2->setText(QString());
    mToolButtonFilePage3->setText(QString());
    mLabel->setText(QString());
    mCalendar->retranslateUI();
    mUDiskView->retranslateUI();
    if (mBtnWidget)
        mBtnWidget->retranslateUI();
    if (mPlayVideoView)
        mPlayVideoView->retranslateUI();
}

void VideoFileView::resizeEvent(QResizeEvent *event)
{
    applyScale();
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    const QPoint at(width() - (screen.width() * 95 / 1920 + 401), height() - (screen.height() * 68 / 1080 + 74));
    mBtnWidget->setGeometry(QRect(mapToGlobal(at), QSize(401, 74)));
    QWidget::resizeEvent(event);
}
