#pragma once

#include "MediaProbe.h"

#include <QPair>
#include <QString>
#include <QVector>

// A recording of the screen with a SyncWindow and of beeps, read back: when each flash shows
// and each beep starts in the file, which time each picture shows, and how long the picture
// and the sound last.
struct SyncAnalysis
{
    MediaProbe probe;
    QVector<double> flashes; // file time of the first white picture of each flash
    QVector<double> beeps;   // file time of the onset of each beep
    QVector<qint64> shown;   // per picture: the time the window showed; -1 when unreadable
    int repeated = 0;        // pictures showing the same time as the picture before
    double videoSeconds = 0; // the pictures' times end one frame after the last
    double audioSeconds = 0;

    static SyncAnalysis read(const QString &path);
    // Each flash's time less the time of the beep nearest to it (within half a second).
    QVector<double> offsets() const;
    // The longest run of pictures in a row that the engine left stale: the window had painted
    // a newer time a while before the picture's frame (a frame takes the picture grabbed
    // nearest to its time), yet the picture shows an older one. paints are the window's paint
    // times, base its base, clockStart the wall-clock time of the file's time 0, cut a pause
    // cut out of the take (from, to: wall-clock times; none when from is -1). Pictures from
    // the stop on (stopAsked: its wall-clock time) are not judged: the screen is no longer
    // grabbed, the last picture stands for them. A picture whose grab fell in one of the
    // stalls (from, to: times the X server answered nobody) is not held against the engine:
    // it ends a run and is counted in *excused. *at is set to the run's first picture.
    int longestStaleRun(const QVector<qint64> &paints, qint64 base, qint64 clockStart, qint64 stopAsked,
                        const QPair<qint64, qint64> &cut, const QVector<QPair<qint64, qint64>> &stalls = {},
                        int *at = nullptr, int *excused = nullptr) const;
    // The pictures that repeated the one before (frames lost) from a frame before a time up to
    // a later one (a flash seen at the first, in the file at the second: the frames it was late
    // for want of a picture).
    int repeatedBetween(double from, double to) const;
    // Times in seconds, to the millisecond, one after another (for a test's messages).
    static QString text(const QVector<double> &seconds);
};

// The median of a list and its value farthest from zero.
struct Spread
{
    double median = 0;
    double worst = 0;
    static Spread of(QVector<double> values);
};
