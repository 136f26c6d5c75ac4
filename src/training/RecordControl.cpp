#include "RecordControl.h"

#include "VideoApi.h"

RecordControl::RecordControl(QObject *parent)
    : QObject(parent)
{
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, [this] { emit secondsChanged(++m_seconds); });
}

RecordControl::~RecordControl() = default;

DeviceCommandLine *RecordControl::begin()
{
    end();
    m_liveOn = false;
    m_line = new DeviceCommandLine(this);
    return m_line;
}

void RecordControl::end()
{
    if (!m_line)
        return;
    QList<DeviceCommandLine::Command> closing;
    if (m_recording || m_recordTold) {
        closing << [](VideoApi &api) { return api.stopRecord(); };
        closing << DeviceCommandLine::pause(kLeavePauseMs);
    }
    if (m_liveAsked)
        closing << [](VideoApi &api) { return api.stopLive(); };
    m_liveAsked = false;
    m_starting = false;
    m_stopping = false;
    m_pausing = false;
    m_recordTold = false;
    const bool wasRecording = m_recording;
    clearRecording();
    DeviceCommandLine *line = m_line;
    m_line = nullptr;
    line->end(closing);
    if (wasRecording)
        emit recordingStopped();
}

void RecordControl::clearRecording()
{
    m_clock.stop();
    m_recording = false;
    m_paused = false;
}

void RecordControl::tellTimeout(VideoApi &api)
{
    emit deviceTimedOut(api.errorText());
}

void RecordControl::startRecording()
{
    if (!m_line || !m_liveOn || m_recording || m_starting)
        return;
    m_starting = true;
    DeviceCommandLine *line = m_line;
    line->add(
        [](VideoApi &api) { return api.stopRecord(); },
        [this, line](bool stopped, VideoApi &api) {
            if (api.timedOut()) {
                // The attempt ends; what the device may still record is stopped when the page goes.
                m_starting = false;
                tellTimeout(api);
                return;
            }
            // "FAILED": nothing was recording. A transport error ends the attempt.
            if (!stopped && api.errorCode() != VideoApi::ServerError) {
                m_starting = false;
                return;
            }
            m_recordTold = false;
            line->addNext(DeviceCommandLine::pause(kRestartPauseMs));
            DeviceCommandLine::Follow start;
            // The device answered: it records when it said so.
            start.answered = [this](bool started, VideoApi &) {
                m_starting = false;
                m_recordTold = started;
                if (started)
                    beginRecording();
            };
            start.timedOut = [this](VideoApi &api) { tellTimeout(api); };
            // No answer: the device may be recording without the page knowing.
            start.unanswered = [this] {
                m_starting = false;
                m_recordTold = true;
            };
            line->followNext(
                [this](VideoApi &api) {
                    if (!m_liveOn)
                        return false;
                    // From here the device may record, whatever the page learns: leaving stops it.
                    m_recordTold = true;
                    return api.startRecord();
                },
                start);
        });
}

void RecordControl::beginRecording()
{
    m_seconds = 0;
    m_recording = true;
    m_paused = false;
    m_clock.start();
    emit recordingStarted();
}

void RecordControl::sendWhileRecording(DeviceCommandLine::Command command, bool RecordControl::*pending,
                                       std::function<void()> apply, std::function<void()> unanswered)
{
    this->*pending = true;
    DeviceCommandLine::Follow follow;
    // Whatever the device answered, the page goes where the teacher asked.
    follow.answered = [this, pending, apply](bool, VideoApi &) {
        this->*pending = false;
        if (m_recording)
            apply();
    };
    follow.timedOut = [this](VideoApi &api) { tellTimeout(api); };
    follow.unanswered = [this, pending, unanswered] {
        this->*pending = false;
        unanswered();
    };
    m_line->follow(std::move(command), follow);
}

void RecordControl::stopRecording()
{
    if (!m_line || !m_recording || m_stopping)
        return;
    sendWhileRecording(
        [](VideoApi &api) { return api.stopRecord(); }, &RecordControl::m_stopping,
        [this] {
            m_recordTold = false;
            clearRecording();
            emit recordingStopped();
        },
        // The device that never answered may still record: the page shows the recording on.
        [this] { m_recordTold = true; });
}

void RecordControl::pauseRecording()
{
    setPausing(true);
}

void RecordControl::continueRecording()
{
    setPausing(false);
}

void RecordControl::setPausing(bool pause)
{
    if (!m_line || !m_recording)
        return;
    if (m_paused == pause || m_stopping || m_pausing) {
        // The tool bar turned its button already: it shows the state again.
        emit pausedChanged(m_paused);
        return;
    }
    sendWhileRecording([pause](VideoApi &api) { return pause ? api.pauseRecord() : api.continueRecord(); },
                       &RecordControl::m_pausing, [this, pause] { setPaused(pause); },
                       [this] { emit pausedChanged(m_paused); });
}

void RecordControl::setPaused(bool paused)
{
    m_paused = paused;
    if (paused)
        m_clock.stop();
    else
        m_clock.start();
    emit pausedChanged(paused);
}

void RecordControl::togglePause()
{
    if (m_paused)
        continueRecording();
    else
        pauseRecording();
}
