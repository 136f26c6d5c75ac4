#include "SyncAnalysis.h"

#include "SyncWindow.h"

#include <QStringList>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
const double kFrame = 1.0 / 15;

// Onsets of the 1 kHz beeps: the sound through a band-pass around 1 kHz (other sounds of
// the take stay below the threshold), the first sample above 0.05 after at least 300 ms below.
QVector<double> onsets(const MediaProbe &p)
{
    QVector<double> found;
    if (p.sampleRate <= 0)
        return found;
    const double w = 2 * M_PI * 1000.0 / p.sampleRate, alpha = std::sin(w) / (2 * 4.0);
    const double a0 = 1 + alpha, b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    const int quietNeeded = p.sampleRate * 3 / 10;
    int quiet = quietNeeded;
    for (int i = 0; i < p.mono.size(); ++i) {
        const double x = p.mono[i];
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        if (std::fabs(y) > 0.05) {
            if (quiet >= quietNeeded)
                found << p.audioStart + double(i) / p.sampleRate;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}
} // namespace

SyncAnalysis SyncAnalysis::read(const QString &path)
{
    SyncAnalysis a;
    QVector<QPoint> points{SyncWindow::flashPoint()};
    points += SyncWindow::cellPoints();
    a.probe = MediaProbe::read(path, true, points);
    const MediaProbe &p = a.probe;
    bool wasWhite = true; // a flash counts from its first white picture after a dark one
    for (int i = 0; i < p.luma.size(); ++i) {
        const bool white = p.luma[i].value(0) > 128;
        if (white && !wasWhite)
            a.flashes << p.frameTimes[i];
        wasWhite = white;
        const qint64 shown = SyncWindow::shownTime(p.luma[i].mid(1));
        if (shown >= 0 && !a.shown.isEmpty() && a.shown.last() == shown)
            ++a.repeated;
        a.shown << shown;
    }
    a.beeps = onsets(p);
    if (!p.frameTimes.isEmpty())
        a.videoSeconds = *std::max_element(p.frameTimes.begin(), p.frameTimes.end()) + kFrame;
    if (p.sampleRate > 0)
        a.audioSeconds = p.audioStart + double(p.mono.size()) / p.sampleRate;
    return a;
}

QVector<double> SyncAnalysis::offsets() const
{
    QVector<double> out;
    for (double flash : flashes) {
        double nearest = 1e9;
        for (double beep : beeps) {
            if (std::fabs(flash - beep) < std::fabs(nearest))
                nearest = flash - beep;
        }
        if (std::fabs(nearest) < 0.5)
            out << nearest;
    }
    return out;
}

int SyncAnalysis::longestStaleRun(const QVector<qint64> &paints, qint64 base, qint64 clockStart, qint64 stopAsked,
                                  const QPair<qint64, qint64> &cut, const QVector<QPair<qint64, qint64>> &stalls,
                                  int *at, int *excused) const
{
    // A paint this long before a frame's time was on the screen when its picture was grabbed
    // (half a frame, and a margin for the paint to reach the X server).
    const qint64 marginMs = 33 + 20;
    int longest = 0, run = 0;
    if (excused)
        *excused = 0;
    for (int i = 0; i < shown.size() && i < probe.frameTimes.size(); ++i) {
        qint64 frameAt = clockStart + qint64(probe.frameTimes[i] * 1000);
        if (cut.first >= 0 && frameAt >= cut.first)
            frameAt += cut.second - cut.first;
        // A frame's grab may come up to a frame after its time.
        if (frameAt + 67 > stopAsked)
            break;
        bool stale = false;
        if (shown[i] >= 0) {
            const auto newer = std::upper_bound(paints.begin(), paints.end(), base + shown[i]);
            stale = newer != paints.end() && *newer < frameAt - marginMs;
        }
        // The grab for the frame was asked for within a frame before its time, and answered
        // by half a frame after it.
        const bool stalled = std::any_of(stalls.begin(), stalls.end(), [frameAt](const QPair<qint64, qint64> &s) {
            return s.first < frameAt + 34 && s.second > frameAt - 67;
        });
        if (stale && stalled) {
            stale = false;
            if (excused)
                ++*excused;
        }
        run = stale ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            if (at)
                *at = i - run + 1;
        }
    }
    return longest;
}

int SyncAnalysis::repeatedBetween(double from, double to) const
{
    int repeats = 0;
    for (int i = 1; i < shown.size() && i < probe.frameTimes.size(); ++i) {
        const double t = probe.frameTimes[i];
        if (t > from - kFrame && t <= to && shown[i] >= 0 && shown[i] == shown[i - 1])
            ++repeats;
    }
    return repeats;
}

QString SyncAnalysis::text(const QVector<double> &seconds)
{
    QStringList out;
    for (double v : seconds)
        out << QString::number(v, 'f', 3);
    return out.join(QLatin1Char(' '));
}

Spread Spread::of(QVector<double> values)
{
    Spread s;
    if (values.isEmpty())
        return s;
    std::sort(values.begin(), values.end());
    s.median = values[values.size() / 2];
    s.worst = std::fabs(values.first()) > std::fabs(values.last()) ? values.first() : values.last();
    return s;
}
