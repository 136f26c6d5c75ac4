#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QMutex>
#include <QPointer>

#include <deque>
#include <memory>

class QAudioOutput;
class VideoParam;

// The sound of one stream on its way to the output: PCM (2 channels, signed 16-bit little
// endian at the stream's sample rate) appended by the sound decoder under a mutex, read
// by a QAudioOutput. Each read sets the stream's sound clock to the time of the sample
// being heard: what was read minus what the output still holds.
class AudioDevice : public QIODevice
{
    Q_OBJECT
public:
    explicit AudioDevice(std::shared_ptr<VideoParam> param, QObject *parent = nullptr);

    // The output that reads the device (GUI thread).
    void setOutput(QAudioOutput *output);
    // Any thread: PCM of generation serial whose first sample is at pts seconds; dropped
    // when the device has moved on to another generation (a seek or replay).
    void append(const QByteArray &pcm, double pts, int serial);
    // No more sound of generation serial will come; sig_endFile follows once it is read.
    void markEnd(int serial);
    // Before the output starts again: forgets everything; only serial's data is taken.
    void reset(int serial);
    qint64 bufferedBytes() const;
    int bytesPerSecond() const { return m_bytesPerSecond; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

public slots:
    // PCM that continues what came before.
    void append(const QByteArray &pcm);

signals:
    void sig_endFile(int type);

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override;

private:
    struct Mark
    {
        qint64 byte; // counted from the last reset, in the order bytes are read
        double pts;
    };
    double timeAtLocked(qint64 byte) const;
    void updateClock(qint64 readBefore, qint64 readNow);

    std::shared_ptr<VideoParam> m_param;
    const int m_bytesPerSecond;
    QPointer<QAudioOutput> m_output;
    mutable QMutex m_mutex;
    QByteArray m_pcm;
    qint64 m_appended = 0;
    qint64 m_read = 0;
    std::deque<Mark> m_marks;
    int m_serial = 0;
    bool m_end = false;
    bool m_endSent = false;
};
