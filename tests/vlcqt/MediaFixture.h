#pragma once

#include <QImage>
#include <QString>

// Helpers of the media tests.
namespace MediaFixture {

// Writes a test-pattern MP4 (H.264, with an AAC sound track unless withSound is false) of
// the given seconds with the ffmpeg command line.
bool writeTestFile(const QString &path, int seconds, QString *output, bool withSound = true);
// Share (0..1) of a picture's pixels that are not black; 0 for an empty picture.
double litShare(const QImage &image);
// A loopback port on which nothing listens.
int closedPort(const QString &host);

} // namespace MediaFixture
