#include "FlashAndBeep.h"

#include "BeepPlayer.h"
#include "SyncWindow.h"

#include <QDateTime>
#include <QTimer>

FlashAndBeep::FlashAndBeep(SyncWindow *window, BeepPlayer *beeper)
    : m_window(window)
    , m_beeper(beeper)
{}

qint64 FlashAndBeep::start(qint64 clockStart, int count)
{
    const double frameMs = 1000.0 / 15;
    int first = 0;
    while (clockStart + qint64((first + 0.5) * frameMs) < QDateTime::currentMSecsSinceEpoch() + 20)
        ++first;
    m_flashedAt = QVector<qint64>(count, -1);
    for (int k = 0; k < count; ++k) {
        const qint64 due = clockStart + qint64((first + 15 * k + 0.5) * frameMs);
        QTimer::singleShot(int(due - QDateTime::currentMSecsSinceEpoch()), Qt::PreciseTimer, this, [this, k] {
            m_flashedAt[k] = m_window->setFlash(true);
            m_beeper->beep();
            QTimer::singleShot(200, Qt::PreciseTimer, this, [this] { m_window->setFlash(false); });
        });
    }
    return clockStart + qint64((first + 15 * (count - 1) + 6) * frameMs);
}
