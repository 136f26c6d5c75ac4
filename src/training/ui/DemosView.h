#pragma once

#include "VideoApi.h"

#include <QTimer>
#include <QWidget>

#include <memory>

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

    bool isLiveOn() const { return m_liveOn; }
    bool isRecording() const { return m_recording; }
    bool isPaused() const { return m_paused; }
    qint64 recordSeconds() const { return m_recordSeconds; }
    VLCGroupingPlayer *videoTile() const { return m_tile; }
    ViewRecordBtnWidget *toolBar() const { return m_toolBar; }
    // The one-second clock of the recording time.
    QTimer *recordTimer() { return &m_recordTimer; }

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
    // While a command waits for the device, the tool bar takes no taps.
    class CommandScope;
    bool isCurrent(int generation) const { return generation == m_generation; }
    bool wait(int ms);
    void showDeviceError();
    void endRecording();
    void leave();
    void placeToolBar();

    VLCGroupingPlayer *m_tile = nullptr;
    ViewRecordBtnWidget *m_toolBar = nullptr;
    std::unique_ptr<VideoApi> m_api;
    bool m_liveOn = false;
    qint64 m_recordSeconds = 0;
    bool m_recording = false;
    bool m_paused = false;
    bool m_busy = false;
    // A live start was sent and not yet undone: leaving sends stopLive.
    bool m_liveAsked = false;
    // Counts starts and leaves: a wait that returns to another generation ends its work.
    int m_generation = 0;
    QTimer m_recordTimer;
};
