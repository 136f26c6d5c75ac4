#pragma once

#include <QAudioInput>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QVector>

#include <memory>

// Listens to what reaches the default sound sink (its monitor) and tells how loud one
// frequency was lately, so that a test hears a player's tone among other sounds, and when
// beeps of a frequency began.
class SinkListener : public QObject
{
public:
    static constexpr int kRate = 48000;

    // False when the sink or its monitor cannot be opened.
    bool start(QString *why);
    // Amplitude (0..1 of full scale) of a sine of frequency Hz in the last ms heard.
    double level(double frequency, int ms) const;
    void clear() { m_samples.clear(); }
    // From now on notes when a beep of frequency Hz starts (after 300 ms without it).
    void watchBeeps(double frequency);
    // Those starts, in milliseconds of now()'s clock (to about a listening piece, 10 ms).
    QVector<qint64> beepStarts() const { return m_beepStarts; }
    qint64 now() const { return m_clock.elapsed(); }

private:
    void readAvailable();
    static double goertzel(const qint16 *samples, int n, double frequency);

    std::unique_ptr<QAudioInput> m_input;
    QIODevice *m_device = nullptr;
    QByteArray m_samples; // mono, signed 16-bit
    QElapsedTimer m_clock;
    double m_beepHz = 0;
    QByteArray m_beepWindow;
    qint64 m_quietMs = 0;
    bool m_beeping = false;
    QVector<qint64> m_beepStarts;
};
