#pragma once

#include <QImage>
#include <QString>

class VideoWidget;

// Helpers of the media tests.
namespace MediaFixture {

// What a test file holds: a moving test pattern (H.264) and, with sound, a sine (AAC).
// With beeps the sine sounds only for the first 100 ms of each second, and the first
// picture of each second is white.
struct TestFile
{
    int seconds = 6;
    bool sound = true;
    bool beeps = false;
    int toneHz = 440;
    QString size = QStringLiteral("320x180");
    int rate = 25;
    QString preset = QStringLiteral("ultrafast"); // of the H.264 encoder; a key picture every second
    int noise = 0;                                // strength of a noise that changes with every picture (a larger file)
};
// Writes the MP4 with the ffmpeg command line.
bool writeTestFile(const QString &path, const TestFile &file, QString *output);
bool writeTestFile(const QString &path, int seconds, QString *output, bool withSound = true);
// Share (0..1) of a picture's pixels that are not black; 0 for an empty picture.
double litShare(const QImage &image);
// A loopback port on which nothing listens.
int closedPort(const QString &host);
// Shows the stream player at 640x400 and plays url; true once its picture shows.
bool startPlaying(VideoWidget &w, const QString &url, bool live);
// How far the player's position moved while about ms passed (both in seconds).
struct Progress
{
    double played = 0;
    double wall = 0;
};
Progress progressOver(const VideoWidget &w, int ms);

} // namespace MediaFixture
