#include "VideoFileViewForm.h"

#include "CustomCalendarWidget.h"
#include "FileListBar.h"
#include "ScreenGeometry.h"
#include "UDiskInfoView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariant>
#include <QVBoxLayout>

const char *const VideoFileViewForm::kRecordProperty = "recordInfo";

VideoFileViewForm::VideoFileViewForm(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
}

QIcon VideoFileViewForm::folderIcon(bool selected)
{
    return QIcon(selected ? QStringLiteral(":/resources/images/video/select_folder.png")
                          : QStringLiteral(":/resources/images/video/folder.png"));
}

QIcon VideoFileViewForm::fileIcon(bool selected)
{
    return QIcon(selected ? QStringLiteral(":/resources/images/video/select_file.png")
                          : QStringLiteral(":/resources/images/video/file.png"));
}

double VideoFileViewForm::scaleDivisor()
{
    const int w = ScreenGeometry::primaryScreenGeometry().width();
    return w > 0 ? 1920.0 / w : 1.0;
}

QToolButton *VideoFileViewForm::makeFolderButton(const QString &name, QWidget *page)
{
    auto *b = new QToolButton(page);
    b->setObjectName(name);
    b->setMinimumSize(200, 200);
    b->setIcon(folderIcon(false));
    b->setIconSize(QSize(160, 160));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return b;
}

void VideoFileViewForm::buildForm()
{
    setObjectName(QStringLiteral("VideoFileView"));
    resize(1511, 970);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    mWidgetVideoFile = new QWidget(this);
    mWidgetVideoFile->setObjectName(QStringLiteral("widgetVideoFile"));
    auto *videoRow = new QHBoxLayout(mWidgetVideoFile);
    videoRow->setContentsMargins(0, 0, 0, 0);
    mWidgetCalendar = new QWidget(mWidgetVideoFile);
    mWidgetCalendar->setObjectName(QStringLiteral("widgetCalendar"));
    auto *calendarBox = new QVBoxLayout(mWidgetCalendar);
    calendarBox->setContentsMargins(100, 100, 100, 0);
    mCalendar = new CustomCalendarWidget(mWidgetCalendar);
    mCalendar->setObjectName(QStringLiteral("calendarWidget"));
    mCalendar->setFirstDayOfWeek(Qt::Sunday);
    mCalendar->setGridVisible(false);
    mCalendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    mCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    mCalendar->setNavigationBarVisible(false);
    mCalendar->setDateEditEnabled(true);
    calendarBox->addWidget(mCalendar);
    videoRow->addWidget(mWidgetCalendar);

    mVerticalLayout2 = new QVBoxLayout();
    mVerticalLayout2->setSpacing(30);
    mStackedWidgetFiles = new QStackedWidget(mWidgetVideoFile);
    mStackedWidgetFiles->setObjectName(QStringLiteral("stackedWidgetFiles"));

    mFilesPage1 = new QWidget();
    mFilesPage1->setObjectName(QStringLiteral("FilesPage1"));
    mFilesGrid1 = new QGridLayout(mFilesPage1);
    mFilesGrid1->setContentsMargins(50, 250, 9, 9);
    mFilesGrid1->setHorizontalSpacing(100);
    mToolButtonSF = makeFolderButton(QStringLiteral("toolButtonSF"), mFilesPage1);
    mToolButtonFZ = makeFolderButton(QStringLiteral("toolButtonFZ"), mFilesPage1);
    mFilesGrid1->addWidget(mToolButtonSF, 0, 0);
    mFilesGrid1->addWidget(mToolButtonFZ, 0, 1);
    mFilesGrid1->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    mFilesGrid1->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    mStackedWidgetFiles->addWidget(mFilesPage1);

    mFilesPage2 = new QWidget();
    mFilesPage2->setObjectName(QStringLiteral("FilesPage2"));
    mFilesGrid2 = new QGridLayout(mFilesPage2);
    mFilesGrid2->setContentsMargins(50, 250, 9, 9);
    mFilesGrid2->setHorizontalSpacing(100);
    mToolButtonTeacher = makeFolderButton(QStringLiteral("toolButtonTeacher"), mFilesPage2);
    mToolButtonStudentGroup1 = makeFolderButton(QStringLiteral("toolButtonStudentGroup1"), mFilesPage2);
    mToolButtonStudentGroup2 = makeFolderButton(QStringLiteral("toolButtonStudentGroup2"), mFilesPage2);
    mToolButtonStudentGroup3 = makeFolderButton(QStringLiteral("toolButtonStudentGroup3"), mFilesPage2);
    mFilesGrid2->addWidget(mToolButtonTeacher, 0, 0);
    mFilesGrid2->addWidget(mToolButtonStudentGroup1, 0, 1);
    mFilesGrid2->addWidget(mToolButtonStudentGroup2, 0, 2);
    mFilesGrid2->addWidget(mToolButtonStudentGroup3, 1, 0);
    mFilesGrid2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    mFilesGrid2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    mStackedWidgetFiles->addWidget(mFilesPage2);

    mFilesPage3 = new QWidget();
    mFilesPage3->setObjectName(QStringLiteral("FilesPage3"));
    auto *grid3 = new QGridLayout(mFilesPage3);
    grid3->setSpacing(0);
    grid3->setContentsMargins(0, 100, 0, 0);
    mScrollArea = new FileListBar(mFilesPage3);
    mScrollArea->setObjectName(QStringLiteral("scrollArea"));
    mScrollArea->setStyleSheet(QStringLiteral("border: 0px;"));
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScrollContents = new QWidget();
    mScrollContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    mTileGrid = new QGridLayout(mScrollContents);
    mTileGrid->setContentsMargins(9, 9, 9, 9);
    mScrollArea->setWidget(mScrollContents);
    grid3->addWidget(mScrollArea, 0, 0);
    mStackedWidgetFiles->addWidget(mFilesPage3);

    auto *loading = new QWidget();
    loading->setObjectName(QStringLiteral("loadingpage"));
    auto *loadingBox = new QVBoxLayout(loading);
    mLabelLoading = new QLabel(loading);
    mLabelLoading->setObjectName(QStringLiteral("labelLoading"));
    mLabelLoading->setAlignment(Qt::AlignCenter);
    loadingBox->addWidget(mLabelLoading);
    mStackedWidgetFiles->addWidget(loading);
    mVerticalLayout2->addWidget(mStackedWidgetFiles, 1);

    mCrumbLayout = new QHBoxLayout();
    mCrumbLayout->setContentsMargins(50, 0, 50, 0);
    auto crumb = [this](const char *name) {
        auto *b = new QToolButton(mWidgetVideoFile);
        b->setObjectName(QLatin1String(name));
        b->setMinimumHeight(50);
        mCrumbLayout->addWidget(b);
        return b;
    };
    mToolButtonFilePage1 = crumb("toolButtonFilePage1");
    mToolButtonFilePage2 = crumb("toolButtonFilePage2");
    mToolButtonFilePage3 = crumb("toolButtonFilePage3");
    mLabel = new QLabel(mWidgetVideoFile);
    mLabel->setObjectName(QStringLiteral("label"));
    mCrumbLayout->addWidget(mLabel);
    mCrumbLayout->addStretch();
    mVerticalLayout2->addLayout(mCrumbLayout);
    videoRow->addLayout(mVerticalLayout2, 1);
    page->addWidget(mWidgetVideoFile, 1);

    mWidgetCopyFile = new QWidget(this);
    mWidgetCopyFile->setObjectName(QStringLiteral("widgetCopyFile"));
    mWidgetCopyFile->setFixedHeight(180);
    auto *copyRow = new QHBoxLayout(mWidgetCopyFile);
    copyRow->setContentsMargins(109, 0, 9, 0);
    mUDiskView = new UDiskInfoView(mWidgetCopyFile);
    mUDiskView->setObjectName(QStringLiteral("widgetUDisk"));
    mUDiskView->setMinimumSize(335, 130);
    mUDiskView->setMaximumHeight(130);
    copyRow->addWidget(mUDiskView);
    copyRow->addStretch();
    mLabelCopyTip = new QLabel(mWidgetCopyFile);
    mLabelCopyTip->setObjectName(QStringLiteral("labelCopyTip"));
    mLabelCopyTip->setFixedSize(368, 140);
    mLabelCopyTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // At the row's top: its text stands above the tool bar, which the page puts over the row.
    copyRow->addWidget(mLabelCopyTip, 0, Qt::AlignTop);
    page->addWidget(mWidgetCopyFile);
}

int VideoFileViewForm::currentFilesPage() const
{
    return mStackedWidgetFiles->currentIndex();
}

QList<QToolButton *> VideoFileViewForm::fileTiles() const
{
    QList<QToolButton *> out;
    for (int i = 0; i < mTileGrid->count(); ++i)
        if (auto *b = qobject_cast<QToolButton *>(mTileGrid->itemAt(i)->widget()))
            out.append(b);
    return out;
}

QList<QToolButton *> VideoFileViewForm::placeFileTiles(const QList<VideoFileItemInfo> &files)
{
    removeFileTiles();
    QList<QToolButton *> out;
    if (files.isEmpty()) {
        showNoFileHint(true);
        return out;
    }
    showNoFileHint(false);
    const double s = scaleDivisor();
    for (int i = 0; i < files.size(); ++i) {
        const VideoFileItemInfo &info = files.at(i);
        auto *tile = new QToolButton(mScrollContents);
        const int side = int(160 / s);
        tile->setMaximumSize(side, side);
        QString prefix;
        if (info.name.contains(QLatin1String("teacher")) && info.category == QLatin1String("sf"))
            prefix = QStringLiteral("SF");
        else if (info.name.contains(QLatin1String("teacher")) && info.category == QLatin1String("teacher"))
            prefix = QStringLiteral("T");
        else if (info.name.contains(QLatin1String("student1")) && info.category == QLatin1String("student1"))
            prefix = QStringLiteral("S1");
        else if (info.name.contains(QLatin1String("student2")) && info.category == QLatin1String("student2"))
            prefix = QStringLiteral("S2");
        else if (info.name.contains(QLatin1String("student3")) && info.category == QLatin1String("student3"))
            prefix = QStringLiteral("S3");
        tile->setText(prefix + info.name.left(17) + QStringLiteral(".mp4"));
        tile->setToolTip(info.name);
        tile->setIcon(fileIcon(false));
        tile->setIconSize(QSize(int(90 / s), int(90 / s)));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setStyleSheet(QStringLiteral("font-size: %1px; font-family: Microsoft YaHei;").arg(int(12 / s)));
        tile->setProperty(kRecordProperty, QVariant::fromValue(info));
        mTileGrid->addWidget(tile, i / 5, i % 5, Qt::AlignCenter);
        out.append(tile);
    }
    const int rows = (files.size() + 4) / 5;
    if (files.size() < 5)
        mTileGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, files.size() + 1);
    mTileGrid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), rows, 0);
    mTileGrid->setSpacing(20);
    return out;
}

void VideoFileViewForm::removeFileTiles()
{
    while (QLayoutItem *item = mTileGrid->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void VideoFileViewForm::showNoFileHint(bool show)
{
    auto *hint = mScrollContents->findChild<QToolButton *>(QStringLiteral("contentBtn"), Qt::FindDirectChildrenOnly);
    if (!show) {
        if (hint)
            hint->hide();
        return;
    }
    if (!hint) {
        const double s = scaleDivisor();
        hint = new QToolButton(mScrollContents);
        hint->setObjectName(QStringLiteral("contentBtn"));
        hint->move((mScrollContents->width() - 220) / 2, (mScrollContents->height() - 220) / 2);
        hint->setMinimumSize(int(220 / s), int(220 / s));
        hint->setIcon(QIcon(QStringLiteral(":/resources/images/web_view/content.png")));
        hint->setIconSize(QSize(int(180 / s), int(180 / s)));
        hint->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        hint->setText(tr("There is no file at present"));
        hint->setStyleSheet(
            QStringLiteral("font-size:%1px;font-family:\"Microsoft YaHei\";").arg(QString::number(18 / s, 'g', 6)));
        hint->setEnabled(false);
    }
    hint->show();
    hint->raise();
}

void VideoFileViewForm::applyScale()
{
    const double s = scaleDivisor();
    for (QToolButton *b : {mToolButtonSF, mToolButtonFZ, mToolButtonTeacher, mToolButtonStudentGroup1,
                           mToolButtonStudentGroup2, mToolButtonStudentGroup3}) {
        b->setMinimumSize(int(200 / s), int(200 / s));
        b->setIconSize(QSize(int(160 / s), int(160 / s)));
    }
    auto margins = [s](QLayout *layout, int l, int t, int r, int b) {
        layout->setContentsMargins(qRound(l / s), qRound(t / s), qRound(r / s), qRound(b / s));
    };
    margins(mWidgetCalendar->layout(), 100, 100, 100, 0);
    margins(mWidgetCopyFile->layout(), 109, 0, 9, 0);
    margins(mWidgetVideoFile->layout(), 0, 0, 0, 0);
    margins(mCrumbLayout, 50, 0, 50, 0);
    margins(mFilesGrid1, 50, 250, 9, 9);
    margins(mFilesGrid2, 50, 250, 9, 9);
    margins(mFilesPage3->layout(), 0, 100, 0, 0);
    mVerticalLayout2->setSpacing(int(30 / s));
    for (QGridLayout *grid : {mFilesGrid1, mFilesGrid2}) {
        grid->setHorizontalSpacing(int(100 / s));
        grid->setVerticalSpacing(int(6 / s));
    }
}
