#pragma once

#include <QPair>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class FlashWatch;
class MonitorListener;

// What a take of flashes and beeps is measured against: a fast grab of the flashing box
// (FlashWatch) and a reader of each sink's monitor that stamps its small blocks on arrival
// (MonitorListener), both started before the take. Neither uses the engine's clock nor the
// sound server's timing.
class SyncReference
{
public:
    explicit SyncReference(const QStringList &monitors);
    ~SyncReference();

    bool isRunning() const;
    // Onsets (wall-clock ms) from one time up to another, in order: the flashes seen on the
    // screen and the beeps heard on any of the monitors.
    QVector<qint64> flashes(qint64 from, qint64 to) const;
    QVector<qint64> beeps(qint64 from, qint64 to) const;
    // For each of flashes(from, to): how far apart the reads around it were (ms).
    QVector<qint64> flashGaps(qint64 from, qint64 to) const;
    // The longest time between two reads of the screen (how finely a flash is known), and
    // the times the X server answered no read for longer than a grab may take.
    qint64 longestGrabGapMs() const;
    QVector<QPair<qint64, qint64>> screenStalls() const;

private:
    std::unique_ptr<FlashWatch> m_flash;
    std::vector<std::unique_ptr<MonitorListener>> m_listeners;
};

// The flashes and beeps of a file against the reference's, in seconds of the take (the
// reference's wall-clock times less the take's clock start): the file's flashes and beeps
// each in order with the reference's, and each flash with the beep the reference heard
// nearest to it (within half a second; a player held up may sound one late, or two as one).
struct AgainstReference
{
    QVector<double> referenceFlashes, referenceBeeps;
    // Each flash's and each beep's time in the file less the reference's.
    QVector<double> pictureLate, soundLate;
    // Per flash with its beep: the file's flash less its beep, less the same in the reference
    // (the offset that counts); the flash's index.
    QVector<double> apart;
    QVector<int> pairedFlash;
    // Empty when the file has as many flashes and beeps as the reference; else the counts.
    QString mismatch;

    static AgainstReference of(const QVector<double> &fileFlashes, const QVector<double> &fileBeeps,
                               const QVector<qint64> &flashes, const QVector<qint64> &beeps, qint64 clockStart);
    // Each flash with the first beep left within a window either side of it (their indexes),
    // each beep taken once; window is half a second in the times' unit.
    template<typename T>
    static QVector<QPair<int, int>> pairs(const QVector<T> &flashes, const QVector<T> &beeps, T window);
};

template<typename T>
QVector<QPair<int, int>> AgainstReference::pairs(const QVector<T> &flashes, const QVector<T> &beeps, T window)
{
    QVector<QPair<int, int>> out;
    int j = 0;
    for (int k = 0; k < flashes.size(); ++k) {
        while (j < beeps.size() && beeps[j] < flashes[k] - window)
            ++j;
        if (j < beeps.size() && beeps[j] <= flashes[k] + window) {
            out << qMakePair(k, j);
            ++j;
        }
    }
    return out;
}
