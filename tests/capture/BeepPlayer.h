#pragma once

#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <thread>

struct pa_simple;

// Plays into a sink of the sound server: silence, and 1 kHz beeps of 100 ms at the wall-clock
// times asked. Each beep starts with the first 5 ms of sound written that sounds at or after
// its time; the wall-clock time at which it sounds (the time of the write plus the stream's
// latency then) is kept. The buffer is short (20 ms) as a sound card's, or the sound
// server's default (about two seconds) as an ordinary player's.
class BeepPlayer
{
public:
    enum Buffer { Short, Default };
    explicit BeepPlayer(const QString &sink, Buffer buffer = Short);
    ~BeepPlayer();

    bool isPlaying() const { return m_stream != nullptr; }
    // The name of a player's stream into a sink ("beeps into mic"), as the sound server lists it.
    static QString streamName(const QString &sink);
    // A beep at that wall-clock time (ms since the epoch); ask a buffer's length ahead.
    void beepAt(qint64 msecsSinceEpoch);
    QVector<qint64> onsets() const;

private:
    void play();

    pa_simple *m_stream = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_lock;
    QVector<qint64> m_due;
    QVector<qint64> m_onsets;
};
