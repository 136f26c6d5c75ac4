#pragma once

#include "VideoFileItemInfo.h"

#include <QList>
#include <QString>
#include <QWidget>

class FileListBar;
class QLabel;
class QVBoxLayout;
class VideoFileListItem;

// The list column of the review pages: a title row and a drag-scrolled column of
// recording tiles; it starts the first recording and the next one on request.
class VideoFileListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoFileListWidget(QWidget *parent = nullptr);

    void fill(const QList<VideoFileItemInfo> &files);
    void setTitle(QString title, QString time);
    void showNoFileHint(bool show);

    QList<VideoFileListItem *> items() const { return mItems; }
    VideoFileListItem *currentItem() const { return mCurrentItem; }
    QString title() const;
    QString time() const;
    FileListBar *scrollArea() const { return mScrollArea; }

signals:
    void startPlayRecord(QString playUrl, QString playName);

public slots:
    void onVideoFileItemInfoChange(VideoFileListItem *p);
    void onStartPlayNextRecord();

private:
    VideoFileListItem *mCurrentItem = nullptr;
    QList<VideoFileListItem *> mItems;
    QLabel *mLabelTitle = nullptr;
    QLabel *mLabelTime = nullptr;
    FileListBar *mScrollArea = nullptr;
    QWidget *mContents = nullptr;
    QVBoxLayout *mContentsLayout = nullptr;
};
