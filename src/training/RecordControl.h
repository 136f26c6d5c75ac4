#pragma once

#include "DeviceCommandLine.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class VideoApi;

// The device side of a live training page (demonstration teaching, group practice): the
// command line of the page's session, its live state, and the recording on the device with
// its one-second clock. Record, pause, continue and stop go into the session's line.
//
// The page shows the recording as the device has it: a record command takes effect on the
// page once the device has answered it, in time or late after a time-out. A time-out is
// told at once (deviceTimedOut); a command the device never answered leaves the page as it
// was, and a recording the device may have started unseen is stopped when the page is left.
class RecordControl : public QObject
{
    Q_OBJECT
public:
    // Between the stop that ends whatever the device still records and the start.
    static constexpr int kRestartPauseMs = 200;
    // Between the stop of a recording and the end of live mode when the page is left.
    static constexpr int kLeavePauseMs = 300;

    explicit RecordControl(QObject *parent = nullptr);
    ~RecordControl() override;

    // Opens a new session with a line of its own (the last one ends first).
    DeviceCommandLine *begin();
    // Ends the session: a recording, or a start on its way, is stopped and live mode is
    // ended when it was asked for; the line sends these and goes.
    void end();
    // The open session's line; null between sessions.
    DeviceCommandLine *line() const { return m_line; }

    // startLive was sent in this session (leaving sends stopLive).
    void setLiveAsked(bool asked) { m_liveAsked = asked; }
    // The device took the page's live start.
    void setLiveOn(bool on) { m_liveOn = on; }
    bool isLiveOn() const { return m_liveOn; }
    bool isRecording() const { return m_recording; }
    bool isPaused() const { return m_paused; }
    qint64 recordSeconds() const { return m_seconds; }
    QTimer *clock() { return &m_clock; }

public slots:
    // stopRecord first (whatever the device may still record), a short pause, startRecord.
    void startRecording();
    void stopRecording();
    void pauseRecording();
    void continueRecording();
    void togglePause();

signals:
    void recordingStarted();
    void recordingStopped();
    void secondsChanged(qint64 seconds);
    // The recording was paused or continued, or a pause or continue did not take effect.
    void pausedChanged(bool paused);
    // A record command was not answered in time: the text the page shows.
    void deviceTimedOut(const QString &text);

private:
    void clearRecording();
    void beginRecording();
    void setPaused(bool paused);
    void setPausing(bool pause);
    void tellTimeout(VideoApi &api);
    // A command on the running recording, with pending set while it is on its way: apply runs
    // once the device answered it (while the recording runs), unanswered when it never did.
    void sendWhileRecording(DeviceCommandLine::Command command, bool RecordControl::*pending,
                            std::function<void()> apply, std::function<void()> unanswered);

    QPointer<DeviceCommandLine> m_line;
    bool m_liveAsked = false;
    bool m_liveOn = false;
    bool m_recording = false;
    bool m_paused = false;
    bool m_starting = false;
    bool m_stopping = false;
    bool m_pausing = false;
    // startRecord went to the device and no stopRecord since.
    bool m_recordTold = false;
    qint64 m_seconds = 0;
    QTimer m_clock;
};
