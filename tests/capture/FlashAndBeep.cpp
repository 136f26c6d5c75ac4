#include "FlashAndBeep.h"

#include "BeepPlayer.h"
#include "SyncWindow.h"

#include <QDateTime>
#include <QTimer>

FlashAndBeep::FlashAndBeep(SyncWindow *window, const QVector<BeepPlayer *> &beepers)
    : m_window(window)
    , m_beepers(beepers)
{}

qint64 FlashAndBeep::start(qint64 clockStart, int count, qint64 notBefore)
{
    const double frameMs = 1000.0 / 15;
    const qint64 earliest = qMax(notBefore, QDateTime::currentMSecsSinceEpoch() + 20);
    int first = 0;
    while (clockStart + qint64((first + 0.5) * frameMs) < earliest)
        ++first;
    m_onsetsBefore.clear();
    for (BeepPlayer *beeper : m_beepers)
        m_onsetsBefore << beeper->onsets().size();
    m_flashedAt = QVector<qint64>(count, -1);
    for (int k = 0; k < count; ++k) {
        const qint64 due = clockStart + qint64((first + 15 * k + 0.5) * frameMs);
        if (!m_beepers.isEmpty())
            m_beepers[k % m_beepers.size()]->beepAt(due);
        QTimer::singleShot(int(due - QDateTime::currentMSecsSinceEpoch()), Qt::PreciseTimer, this, [this, k] {
            m_flashedAt[k] = m_window->setFlash(true);
            if (m_onFlash)
                m_onFlash();
            QTimer::singleShot(200, Qt::PreciseTimer, this, [this] { m_window->setFlash(false); });
        });
    }
    return clockStart + qint64((first + 15 * (count - 1) + 6) * frameMs);
}

QVector<qint64> FlashAndBeep::beepedAt() const
{
    QVector<qint64> out(m_flashedAt.size(), -1);
    const int n = m_beepers.size();
    for (int j = 0; j < n; ++j) {
        const QVector<qint64> onsets = m_beepers[j]->onsets().mid(m_onsetsBefore.value(j));
        for (int i = 0; i < onsets.size() && j + i * n < out.size(); ++i)
            out[j + i * n] = onsets[i];
    }
    return out;
}
