#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A sound server of a test's own: PulseAudio as a child of the test (not a daemon), its socket
// and files in a folder of its own, with the null sinks "spk" (the default sink) and "mic"
// (its monitor the default source) as the test environment gives them. A test that stops the
// sound server stops this one, by its pid, never one it was handed. The destructor ends it.
class PulseProcess
{
public:
    PulseProcess() = default;
    ~PulseProcess();

    // Starts one and makes it this process's sound server (PULSE_SERVER), before anything
    // connects to one; false, with a line on the standard error, when none answered.
    bool startAsServer();
    void end();

    // The server's process (0 when none runs).
    qint64 pid() const { return m_pid; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    qint64 m_pid = 0;
};
