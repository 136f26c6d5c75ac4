#pragma once

#include <QPoint>
#include <QString>
#include <QVector>

// What libavformat reads back from a recording.
struct MediaProbe
{
    bool opened = false;
    int streams = 0;
    // Video.
    bool hasVideo = false;
    QString videoCodec;
    int width = 0;
    int height = 0;
    int timeBaseNum = 0;
    int timeBaseDen = 0;
    double frameRate = 0;
    QString pixelFormat;
    int videoFrames = 0;
    int maxKeyDistance = 0;
    double videoSeconds = 0;
    // Audio.
    bool hasAudio = false;
    QString audioCodec;
    int sampleRate = 0;
    int channels = 0;
    QString sampleFormat;
    double audioSeconds = 0;
    qint64 audioSamples = 0; // the stream's duration in samples
    QVector<float> mono;     // decoded sound, channels averaged (when asked)
    double audioStart = 0;   // time of mono[0]
    // Decoded pictures (when points are given): their times and their luma at the points.
    QVector<double> frameTimes;
    QVector<QVector<int>> luma;
    int decodeErrors = 0;

    static MediaProbe read(const QString &path, bool decodeAudio = false, const QVector<QPoint> &points = {});
    // Amplitude of a sine of the given frequency in mono[from, to) (Goertzel).
    double toneAmplitude(double frequency, qint64 from = 0, qint64 to = -1) const;
};

// Writes a stereo 16-bit 48 kHz WAV file holding a sine.
bool writeToneWav(const QString &path, double frequency, double seconds, double amplitude = 0.3);
