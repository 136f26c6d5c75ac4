#pragma once

#include "VideoFileItemInfo.h"

#include <QString>
#include <QWidget>

class QLabel;
class QMouseEvent;

// One tile of the recording list: the time of day of its file; a tap asks to play it.
class VideoFileListItem : public QWidget
{
    Q_OBJECT
public:
    explicit VideoFileListItem(QWidget *parent = nullptr);

    void setItemInfo(const VideoFileItemInfo &info);
    VideoFileItemInfo itemInfo() const { return mItemInfo; }
    QString playUrl() const;
    QString fileName() const;
    void setSelected(bool selected);
    bool isSelected() const { return mSelected; }

    // "hh:mm:ss.mp4" from a name of the form date_hh_mm_ss_channel.mp4.
    static QString tileText(const QString &name);

signals:
    void startPlayRecord(QString playUrl, QString playName);
    void itemChange(VideoFileListItem *p);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *mLabelFileName = nullptr;
    VideoFileItemInfo mItemInfo;
    bool mMoved = false;
    bool mSelected = false;
};
