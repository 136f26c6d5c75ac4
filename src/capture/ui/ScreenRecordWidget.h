#pragma once

#include "UploadRecordInfo.h"

#include <QHash>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace Ui {
class ScreenRecordWidget;
}

class CaptureManager;
class QThread;
class QTimer;

// The floating bar of one screen recording: elapsed time, pause/resume and stop. After the
// take it hands the file to the probe, the upload queue and the user, and posts the index
// entry of each uploaded recording. Made once by the start bar, without a parent.
class ScreenRecordWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenRecordWidget(QWidget *parent = nullptr);
    ~ScreenRecordWidget() override;

    // Starts the recording's sources while the countdown runs; cancelRecorder() ends them
    // when no recording follows.
    void prepareRecorder();
    void cancelRecorder();
    // Shows the bar at its home position and starts a recording (after the countdown).
    void showAndStartRecorder();

    // Ends a running recording without the overlay or any box and waits until the file is
    // finished (used at quit). No effect when nothing records.
    void finishBeforeQuit();

    bool isRecording() const { return mIsRecording; }
    bool isPaused() const { return mIsPaused; }
    int recordSeconds() const { return mRecordSeconds; }
    QPoint homePos() const { return mHomePos; }
    QString objectKeyPrefix() const { return mObjectKeyPrefix; }
    CaptureManager *captureManager() const { return mCaptureManager; }
    QTimer *tickTimer() const { return mTimer; }
    QString labelTimeText() const;

    // "hh:mm:ss" of a number of seconds.
    static QString timeText(int seconds);

signals:
    // A recording ended (stop, two hours, error, lost microphone); the bar is hidden.
    void closeWidget();

public slots:
    void stopRecorder();
    void startRecorder();
    void pauseRecorder();
    void onTimerTimeout();
    void getVideoInfo(QString videoName);
    void uploadFile(UploadRecordInfo info);
    void onUploadFileSuccessed(UploadRecordInfo info, bool b);
    void onDeviceInvalidated();
    void onCaptureError(QString error);
    void retranslateUI();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString makeRecordFilePath();
    void finishRecording();
    void recoverUnfinishedTakes();

    Ui::ScreenRecordWidget *ui;
    QPoint mHomePos;
    QTimer *mTimer = nullptr;
    int mRecordSeconds = 0;
    bool mIsRecording = false;
    bool mIsPaused = false;
    bool mIsErrorShown = false;
    CaptureManager *mCaptureManager = nullptr;
    QString mObjectKeyPrefix;
    bool mIsDragging = false;
    QPoint mLastGlobalPos;
    // Key prefix of each file named and not yet handed over (a take may outlast its day).
    QHash<QString, QString> mKeyPrefixes;
    bool mIsFinishing = false;
    QThread *mRecoveryThread = nullptr;
};
