#pragma once

#include <QWidget>

#include <functional>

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
    // A step of the start after startLive: next runs once the device has taken it (in time or
    // late); a failure or a time-out ends the start with its reason on the tile.
    void startStep(DeviceCommandLine *line, std::function<bool(VideoApi &)> command,
                   std::function<void(VideoApi &)> next);
    void leave();
    void placeToolBar();

    VLCGroupingPlayer *m_tile = nullptr;
    ViewRecordBtnWidget *m_toolBar = nullptr;
    RecordControl *m_control = nullptr;
};
