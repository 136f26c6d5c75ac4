#include "ReviewDemosRecord.h"

#include "RecordSelection.h"
#include "ScreenGeometry.h"
#include "VLCRecordPlayer.h"
#include "VideoApi.h"
#include "VideoFileListWidget.h"
#include "ViewRecordBtnWidget.h"

#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// Between the play window's tool bar and the player's control bar below it.
constexpr int kBarGap = 10;

} // namespace

ReviewDemosRecord::ReviewDemosRecord(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    mBtnWidget = new ViewRecordBtnWidget(this);
    mStandalone = false;
    connect(mList, &VideoFileListWidget::startPlayRecord, this, &ReviewDemosRecord::onStartPlayRecord);
    connect(mPlayer, &VLCRecordPlayer::sig_fullScreen, this, &ReviewDemosRecord::onFullScreen);
    connect(mPlayer, &VLCRecordPlayer::sig_nextVideo, mList, &VideoFileListWidget::onStartPlayNextRecord);
    connect(mBtnWidget, &ViewRecordBtnWidget::quitTraining, this, &ReviewDemosRecord::onCloseView);
}

ReviewDemosRecord::ReviewDemosRecord(bool standalone, QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    mStandalone = standalone;
    setWindowFlags(Qt::FramelessWindowHint);
    connect(mPlayer, &VLCRecordPlayer::sig_fullScreen, this, &ReviewDemosRecord::onFullScreen);
    mListColumn->hide();
    mBtnWidget = new ViewRecordBtnWidget(this);
    connect(mBtnWidget, &ViewRecordBtnWidget::quitTraining, this, &ReviewDemosRecord::onCloseView);
}

void ReviewDemosRecord::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ReviewDemosRecord"));
    resize(960, 540);
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    mPlayer = new VLCRecordPlayer(this);
    mPlayer->setObjectName(QStringLiteral("widgetVideo"));
    row->addWidget(mPlayer, 1);
    mListColumn = new QWidget(this);
    mListColumn->setObjectName(QStringLiteral("widget"));
    auto *column = new QVBoxLayout(mListColumn);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    mList = new VideoFileListWidget(mListColumn);
    mList->setObjectName(QStringLiteral("widgetList"));
    mList->setMinimumSize(320, 0);
    mList->setMaximumSize(320, 16777215);
    mList->setStyleSheet(QStringLiteral("background-color:#222222;"));
    column->addWidget(mList);
    column->addSpacerItem(new QSpacerItem(20, 100, QSizePolicy::Minimum, QSizePolicy::Fixed));
    row->addWidget(mListColumn);
}

bool ReviewDemosRecord::stop()
{
    onCloseView();
    return true;
}

void ReviewDemosRecord::showToolBar()
{
    mBtnWidget->showQuitPage();
    mBtnWidget->show();
}

void ReviewDemosRecord::refresh()
{
    // A refresh started while this one waited for the device takes over.
    const int generation = ++mRefreshGeneration;
    QPointer<ReviewDemosRecord> self(this);
    VideoApi api;
    RecordFilesInfo info;
    const bool ok = api.getRecordFilesByDate(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), info);
    if (!self || generation != mRefreshGeneration)
        return;
    if (!ok) {
        // A request that ended without an answer tells so too.
        mPlayer->showMessage(api.errorText());
        return;
    }
    const QString sysTime = api.getSysTime();
    if (!self || generation != mRefreshGeneration)
        return;
    mList->fill(RecordSelection::select(info, QStringLiteral("teacher"), QStringLiteral("teacher_full"),
                                        QStringLiteral("sf"), sysTime));
    mList->setTitle(tr("Review"), RecordSelection::dateText(sysTime));
}

void ReviewDemosRecord::playRecord(QString url, QString name)
{
    mBtnWidget->showQuitPage();
    mBtnWidget->show();
    onStartPlayRecord(url, name);
}

void ReviewDemosRecord::retranslateUI()
{
    mBtnWidget->retranslateUI();
}

void ReviewDemosRecord::onStartPlayRecord(QString url, QString name)
{
    Q_UNUSED(name)
    mPlayer->stop();
    mPlayer->setUrl(url);
    mPlayer->play();
}

void ReviewDemosRecord::onCloseView()
{
    ++mRefreshGeneration;
    if (mStandalone)
        close();
    else
        emit closeView();
    mBtnWidget->close();
    mPlayer->stop();
}

void ReviewDemosRecord::onFullScreen(bool b)
{
    if (b) {
        mListColumn->hide();
        mBtnWidget->hide();
        showFullScreen();
    } else {
        showNormal();
        if (!mStandalone)
            mListColumn->show();
        mBtnWidget->show();
    }
}

void ReviewDemosRecord::closeEvent(QCloseEvent *event)
{
    if (mStandalone && event->spontaneous()) {
        event->ignore();
        // After the close event: the window cannot be closed from within it.
        QMetaObject::invokeMethod(this, &ReviewDemosRecord::onCloseView, Qt::QueuedConnection);
        return;
    }
    QWidget::closeEvent(event);
}

void ReviewDemosRecord::resizeEvent(QResizeEvent *event)
{
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    // The tool bar is a window of its own: its place is given on the screen.
    QPoint at(int(width() - (screen.width() * 0.049479166666666664 + 401)),
              int(height() - (screen.height() * 0.06296296296296296 + 74)));
    if (mStandalone) {
        // The player spans the play window: the bar stands over its control bar, leaving the
        // slider's end free.
        const int controlTop = height() - mPlayer->controlBar()->sizeHint().height();
        at.setY(qMin(at.y(), controlTop - kBarGap - 74));
    }
    mBtnWidget->setGeometry(QRect(mapToGlobal(at), QSize(401, 74)));
    QWidget::resizeEvent(event);
}

void ReviewDemosRecord::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}
