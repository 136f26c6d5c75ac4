#pragma once

#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <thread>

struct pa_simple;

// Listens to a sink's monitor in small blocks and notes when each beep (sound after at
// least 300 ms of silence) was played: the wall-clock time at which its block was read, less
// the time of the block after its first loud sample; or earlier, when a block read within the
// next second shows it (the server may hand blocks over late, several at once). It takes no timing from the sound
// server, whose estimates run off for seconds after a stop: a block is read as soon as the
// sink has played it (it is heard the sink's short buffer later).
class MonitorListener
{
public:
    explicit MonitorListener(const QString &monitor);
    ~MonitorListener();

    bool isListening() const { return m_stream != nullptr; }
    QVector<qint64> onsets() const;

private:
    void listen();

    pa_simple *m_stream = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_lock;
    QVector<qint64> m_onsets;
};
