#pragma once

#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <thread>

struct pa_simple;

// Plays into a sink of the sound server with a short buffer (20 ms): silence, and on
// request a 1 kHz beep of 100 ms. Each beep starts with the next 5 ms of sound written; the
// wall-clock time at which it sounds (the time of the write plus the stream's latency then)
// is kept.
class BeepPlayer
{
public:
    explicit BeepPlayer(const QString &sink);
    ~BeepPlayer();

    bool isPlaying() const { return m_stream != nullptr; }
    void beep() { m_beepAsked = true; }
    QVector<qint64> onsets() const;

private:
    void play();

    pa_simple *m_stream = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_beepAsked{false};
    mutable QMutex m_lock;
    QVector<qint64> m_onsets;
};
