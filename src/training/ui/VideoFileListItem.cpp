#include "VideoFileListItem.h"

#include "VideoApi.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

VideoFileListItem::VideoFileListItem(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VideoFileListItem"));
    resize(200, 80);
    setMinimumSize(0, 80);
    setMaximumSize(16777215, 80);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    mLabelFileName = new QLabel(this);
    mLabelFileName->setObjectName(QStringLiteral("labelFileName"));
    mLabelFileName->setAlignment(Qt::AlignCenter);
    grid->addWidget(mLabelFileName, 0, 0);
}

QString VideoFileListItem::tileText(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('_'));
    return parts.value(1) + QLatin1Char(':') + parts.value(2) + QLatin1Char(':') + parts.value(3) +
           QStringLiteral(".mp4");
}

void VideoFileListItem::setItemInfo(const VideoFileItemInfo &info)
{
    mLabelFileName->setText(tileText(info.name));
    mItemInfo = info;
}

QString VideoFileListItem::playUrl() const
{
    return VideoApi::recordFileUrl(mItemInfo.root, mItemInfo.dir, mItemInfo.name);
}

QString VideoFileListItem::fileName() const
{
    return mLabelFileName->text();
}

void VideoFileListItem::setSelected(bool selected)
{
    setStyleSheet(selected ? QStringLiteral("background-color:#000000;border: 1px solid #000000;color:#517EFF;")
                           : QStringLiteral("background-color:#222222;border: 1px solid #222222;color:#FFFFFF;"));
    mSelected = selected;
}

void VideoFileListItem::mousePressEvent(QMouseEvent *event)
{
    mMoved = false;
    QWidget::mousePressEvent(event);
}

void VideoFileListItem::mouseMoveEvent(QMouseEvent *event)
{
    mMoved = true;
    QWidget::mouseMoveEvent(event);
}

void VideoFileListItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !mMoved) {
        emit startPlayRecord(playUrl(), fileName());
        emit itemChange(this);
    }
    QWidget::mouseReleaseEvent(event);
}
