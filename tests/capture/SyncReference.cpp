#include "SyncReference.h"

#include "FlashWatch.h"
#include "MonitorListener.h"
#include "SyncWindow.h"

#include <algorithm>

namespace {
QVector<qint64> within(const QVector<qint64> &times, qint64 from, qint64 to)
{
    QVector<qint64> out;
    for (qint64 t : times) {
        if (t >= from && t <= to)
            out << t;
    }
    return out;
}
} // namespace

SyncReference::SyncReference(const QStringList &monitors)
    : m_flash(std::make_unique<FlashWatch>(SyncWindow::flashPoint()))
{
    for (const QString &monitor : monitors)
        m_listeners.push_back(std::make_unique<MonitorListener>(monitor));
}

SyncReference::~SyncReference() = default;

bool SyncReference::isRunning() const
{
    bool running = m_flash->isWatching();
    for (const auto &listener : m_listeners)
        running = running && listener->isListening();
    return running;
}

QVector<qint64> SyncReference::flashes(qint64 from, qint64 to) const
{
    return within(m_flash->onsets(), from, to);
}

QVector<qint64> SyncReference::flashGaps(qint64 from, qint64 to) const
{
    // The onsets and their gaps are appended together; the gaps may hold one more.
    const QVector<qint64> onsets = m_flash->onsets();
    const QVector<qint64> gaps = m_flash->onsetGaps();
    QVector<qint64> out;
    for (int k = 0; k < onsets.size() && k < gaps.size(); ++k) {
        if (onsets[k] >= from && onsets[k] <= to)
            out << gaps[k];
    }
    return out;
}

QVector<qint64> SyncReference::beeps(qint64 from, qint64 to) const
{
    QVector<qint64> all;
    for (const auto &listener : m_listeners)
        all += within(listener->onsets(), from, to);
    std::sort(all.begin(), all.end());
    return all;
}

qint64 SyncReference::longestGrabGapMs() const
{
    return m_flash->longestGapMs();
}

QVector<QPair<qint64, qint64>> SyncReference::screenStalls() const
{
    return m_flash->stalls();
}

AgainstReference AgainstReference::of(const QVector<double> &fileFlashes, const QVector<double> &fileBeeps,
                                      const QVector<qint64> &flashes, const QVector<qint64> &beeps, qint64 clockStart)
{
    AgainstReference r;
    for (qint64 t : flashes)
        r.referenceFlashes << double(t - clockStart) / 1000;
    for (qint64 t : beeps)
        r.referenceBeeps << double(t - clockStart) / 1000;
    if (fileFlashes.size() != r.referenceFlashes.size() || fileBeeps.size() != r.referenceBeeps.size()) {
        r.mismatch = QStringLiteral("%1 flashes and %2 beeps in the file, %3 and %4 in the reference")
                         .arg(fileFlashes.size())
                         .arg(fileBeeps.size())
                         .arg(r.referenceFlashes.size())
                         .arg(r.referenceBeeps.size());
        return r;
    }
    for (int k = 0; k < fileFlashes.size(); ++k)
        r.pictureLate << fileFlashes[k] - r.referenceFlashes[k];
    for (int j = 0; j < fileBeeps.size(); ++j)
        r.soundLate << fileBeeps[j] - r.referenceBeeps[j];
    for (const QPair<int, int> &p : pairs(r.referenceFlashes, r.referenceBeeps, 0.5)) {
        r.apart << r.pictureLate[p.first] - r.soundLate[p.second];
        r.pairedFlash << p.first;
    }
    return r;
}
