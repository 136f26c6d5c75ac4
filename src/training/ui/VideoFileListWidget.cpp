#include "VideoFileListWidget.h"

#include "FileListBar.h"
#include "VideoFileListItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

VideoFileListWidget::VideoFileListWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VideoFileListWidget"));
    resize(200, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 60);

    auto *titleRow = new QWidget(this);
    titleRow->setObjectName(QStringLiteral("widgetTitle"));
    titleRow->setMinimumHeight(40);
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setObjectName(QStringLiteral("horizontalLayout"));
    mLabelTitle = new QLabel(titleRow);
    mLabelTitle->setObjectName(QStringLiteral("labelTitle"));
    mLabelTitle->setMinimumSize(80, 20);
    mLabelTitle->setAlignment(Qt::AlignCenter);
    mLabelTime = new QLabel(titleRow);
    mLabelTime->setObjectName(QStringLiteral("labelTime"));
    mLabelTime->setMinimumSize(80, 20);
    mLabelTime->setAlignment(Qt::AlignCenter);
    titleLayout->addWidget(mLabelTitle);
    titleLayout->addStretch();
    titleLayout->addWidget(mLabelTime);
    layout->addWidget(titleRow);

    mScrollArea = new FileListBar(this);
    mScrollArea->setObjectName(QStringLiteral("scrollArea"));
    mScrollArea->setStyleSheet(QStringLiteral("border: 0px;"));
    mScrollArea->setLineWidth(0);
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mContents = new QWidget();
    mContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    mContents->setGeometry(0, 0, 200, 320);
    mContentsLayout = new QVBoxLayout(mContents);
    mContentsLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    mContentsLayout->setSpacing(0);
    mContentsLayout->setContentsMargins(0, 0, 0, 0);
    mScrollArea->setWidget(mContents);
    layout->addWidget(mScrollArea);
}

QString VideoFileListWidget::title() const
{
    return mLabelTitle->text();
}

QString VideoFileListWidget::time() const
{
    return mLabelTime->text();
}

void VideoFileListWidget::fill(const QList<VideoFileItemInfo> &files)
{
    mItems.clear();
    while (QLayoutItem *item = mContentsLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    mCurrentItem = nullptr;
    if (files.isEmpty()) {
        showNoFileHint(true);
        return;
    }
    showNoFileHint(false);
    for (const VideoFileItemInfo &info : files) {
        auto *tile = new VideoFileListItem();
        connect(tile, &VideoFileListItem::startPlayRecord, this, &VideoFileListWidget::startPlayRecord);
        connect(tile, &VideoFileListItem::itemChange, this, &VideoFileListWidget::onVideoFileItemInfoChange);
        tile->setSelected(false);
        tile->setItemInfo(info);
        mContentsLayout->addWidget(tile);
        if (mItems.isEmpty()) {
            emit startPlayRecord(tile->playUrl(), tile->fileName());
            onVideoFileItemInfoChange(tile);
        }
        mItems.append(tile);
    }
    mContentsLayout->addStretch();
}

void VideoFileListWidget::setTitle(QString title, QString time)
{
    mLabelTitle->setText(title);
    mLabelTime->setText(time);
}

void VideoFileListWidget::onVideoFileItemInfoChange(VideoFileListItem *p)
{
    if (p == mCurrentItem)
        return;
    if (mCurrentItem)
        mCurrentItem->setSelected(false);
    if (p) {
        mCurrentItem = p;
        p->setSelected(true);
    }
}

void VideoFileListWidget::onStartPlayNextRecord()
{
    for (int i = 0; i + 1 < mItems.size(); ++i) {
        if (!mItems.at(i)->isSelected())
            continue;
        VideoFileListItem *next = mItems.at(i + 1);
        emit next->startPlayRecord(next->playUrl(), next->fileName());
        if (mCurrentItem)
            mCurrentItem->setSelected(false);
        next->setSelected(true);
        mCurrentItem = next;
        return;
    }
}

void VideoFileListWidget::showNoFileHint(bool show)
{
    auto *hint = mContents->findChild<QToolButton *>(QStringLiteral("contentBtn"), Qt::FindDirectChildrenOnly);
    if (!show) {
        if (hint)
            hint->hide();
        return;
    }
    if (!hint) {
        hint = new QToolButton(mContents);
        hint->setObjectName(QStringLiteral("contentBtn"));
        hint->move(60, 100);
        hint->setFixedSize(200, 200);
        hint->setIcon(QIcon(QStringLiteral(":/resources/images/web_view/content.png")));
        hint->setIconSize(QSize(140, 140));
        hint->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        hint->setText(tr("There is no file at present"));
        hint->setStyleSheet(QStringLiteral("font-size:16px;font-family:\"Microsoft YaHei\";margin-top:20px;"));
        hint->setEnabled(false);
    }
    hint->show();
}
