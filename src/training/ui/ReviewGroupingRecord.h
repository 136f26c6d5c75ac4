#pragma once

#include "RecordFilesInfo.h"
#include "VideoFileItemInfo.h"

#include <QList>
#include <QString>
#include <QWidget>

class QResizeEvent;
class QToolButton;
class ViewRecordBtnWidget;
class VideoFileListWidget;
class VLCRecordPlayer;

// The practice review: the recording player, the list of the day's recordings of one
// channel, and the channel buttons below.
class ReviewGroupingRecord : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewGroupingRecord(QWidget *parent = nullptr);

    bool stop();
    void showToolBar();
    void refresh();
    void retranslateUI();

    VLCRecordPlayer *player() const { return mPlayer; }
    VideoFileListWidget *fileList() const { return mList; }
    ViewRecordBtnWidget *toolBar() const { return mBtnWidget; }
    QList<VideoFileItemInfo> fileItems() const { return mFileItems; }

signals:
    void closeView();

public slots:
    void onButtonClicked();
    void onStartPlayRecord(QString url, QString name);
    void onCloseView();
    void onFullScreen(bool b);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    // A channel button shows text whole: on two lines when one is too wide for the button (in
    // its font of the moment, which the style sheet may still change).
    static void setChannelText(QToolButton *button, const QString &text);
    static void fitChannelText(QToolButton *button);

    QList<VideoFileItemInfo> mFileItems;
    RecordFilesInfo mRecordFilesInfo;
    QString mSysTime;
    ViewRecordBtnWidget *mBtnWidget = nullptr;
    VLCRecordPlayer *mPlayer = nullptr;
    VideoFileListWidget *mList = nullptr;
    QWidget *mButtonRow = nullptr;
    QToolButton *mTeacherButton = nullptr;
    QToolButton *mGroup1Button = nullptr;
    QToolButton *mGroup2Button = nullptr;
    QToolButton *mGroup3Button = nullptr;
    QToolButton *mBackButton = nullptr;
    // Counts refreshes and closings: a refresh whose wait returns to another count ends there.
    int mRefreshGeneration = 0;
};
