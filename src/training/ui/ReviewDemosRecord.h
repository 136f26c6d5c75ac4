#pragma once

#include <QString>
#include <QWidget>

class QCloseEvent;
class QResizeEvent;
class QShowEvent;
class ViewRecordBtnWidget;
class VideoFileListWidget;
class VLCRecordPlayer;

// The teaching review: the recording player beside the list of the day's teacher
// recordings. Its stand-alone form is the play window of the video files page.
class ReviewDemosRecord : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewDemosRecord(QWidget *parent = nullptr);
    ReviewDemosRecord(bool standalone, QWidget *parent = nullptr);

    bool stop();
    void showToolBar();
    void refresh();
    void playRecord(QString url, QString name);
    void retranslateUI();

    VLCRecordPlayer *player() const { return mPlayer; }
    VideoFileListWidget *fileList() const { return mList; }
    ViewRecordBtnWidget *toolBar() const { return mBtnWidget; }

signals:
    void closeView();

public slots:
    void onStartPlayRecord(QString url, QString name);
    void onCloseView();
    void onFullScreen(bool b);

protected:
    // The window manager's close of the play window is its Quit.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();

    bool mStandalone = false;
    ViewRecordBtnWidget *mBtnWidget = nullptr;
    VLCRecordPlayer *mPlayer = nullptr;
    QWidget *mListColumn = nullptr;
    VideoFileListWidget *mList = nullptr;
    int mRefreshGeneration = 0;
};
