#pragma once

#include <QWidget>

class DeviceCommandLine;
class QTimer;
class RecordControl;
class VideoApi;
class VLCGroupingPlayer;
class ViewRecordBtnWidget;

// The demonstration teaching page: the device's composed live picture in one tile, and
// the tool bar that starts, pauses, continues and stops a recording on the device.
class DemosView : public QWidget
{
    Q_OBJECT
public:
    explicit DemosView(QWidget *parent = nullptr);
    ~DemosView() override;

    void start();
    bool stop();
    void retranslateUI();

    bool isLiveOn() const;
    bool isRecording() const;
    bool isPaused() const;
    qint64 recordSeconds() const;
    VLCGroupingPlayer *videoTile() const { return m_tile; }
    ViewRecordBtnWidget *toolBar() const { return m_toolBar; }
    // The one-second clock of the recording time.
    QTimer *recordTimer();
    // The device commands of the open page; null while the page is closed.
    DeviceCommandLine *commandLine() const;

signals:
    void closeView();

public slots:
    void onStartRecord();
    void onStopRecord();
    void onPauseRecord();
    void onContinueRecord();
    void onQuitTraining();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onLiveStarted(DeviceCommandLine *line, bool ok, VideoApi &api);
    void failStart(VideoApi &api);
    void leave();
    void placeToolBar();

    VLCGroupingPlayer *m_tile = nullptr;
    ViewRecordBtnWidget *m_toolBar = nullptr;
    RecordControl *m_control = nullptr;
};
