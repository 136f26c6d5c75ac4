#include "RecordControl.h"

#include "DeviceCommandLine.h"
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
    m_stopping = false;
}

void RecordControl::startRecording()
{
    if (!m_line || !m_liveOn || m_recording || m_starting)
        return;
    m_starting = true;
    DeviceCommandLine *line = m_line;
    line->add(
        [this](VideoApi &api) {
            m_recordTold = false;
            return api.stopRecord();
        },
        [this, line](bool stopped, VideoApi &api) {
            // "FAILED": nothing was recording. A time-out or a transport error ends the attempt.
            if (!stopped && api.errorCode() != VideoApi::ServerError) {
                m_starting = false;
                return;
            }
            line->addNext(DeviceCommandLine::pause(kRestartPauseMs));
            line->addNext(
                [this](VideoApi &api) {
                    if (!m_liveOn)
                        return false;
                    m_recordTold = true;
                    return api.startRecord();
                },
                [this](bool started, VideoApi &api) {
                    m_starting = false;
                    if (!started) {
                        // Only a time-out leaves the device possibly recording.
                        m_recordTold = m_recordTold && api.errorCode() == VideoApi::RequestTimeout;
                        return;
                    }
                    m_seconds = 0;
                    m_recording = true;
                    m_paused = false;
                    m_clock.start();
                    emit recordingStarted();
                });
        });
}

void RecordControl::stopRecording()
{
    if (!m_line || !m_recording || m_stopping)
        return;
    m_stopping = true;
    m_line->add(
        [this](VideoApi &api) {
            m_recordTold = false;
            return api.stopRecord();
        },
        [this](bool, VideoApi &) {
            clearRecording();
            emit recordingStopped();
        });
}

void RecordControl::pauseRecording()
{
    if (!m_line || !m_recording || m_paused || m_stopping)
        return;
    m_paused = true;
    m_clock.stop();
    m_line->add([](VideoApi &api) { return api.pauseRecord(); });
}

void RecordControl::continueRecording()
{
    if (!m_line || !m_recording || !m_paused || m_stopping)
        return;
    m_paused = false;
    m_clock.start();
    m_line->add([](VideoApi &api) { return api.continueRecord(); });
}

void RecordControl::togglePause()
{
    if (m_paused)
        continueRecording();
    else
        pauseRecording();
}
