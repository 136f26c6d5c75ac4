#pragma once

#include <QAudioInput>
#include <QByteArray>
#include <QObject>

#include <memory>

// Listens to what reaches the default sound sink (its monitor) and tells how loud one
// frequency was lately, so that a test hears a player's tone among other sounds.
class SinkListener : public QObject
{
public:
    static constexpr int kRate = 48000;

    // False when the sink or its monitor cannot be opened.
    bool start(QString *why);
    // Amplitude (0..1 of full scale) of a sine of frequency Hz in the last ms heard.
    double level(double frequency, int ms) const;
    void clear() { m_samples.clear(); }

private:
    void readAvailable();

    std::unique_ptr<QAudioInput> m_input;
    QIODevice *m_device = nullptr;
    QByteArray m_samples; // mono, signed 16-bit
};
