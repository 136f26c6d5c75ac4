#pragma once

#include <QObject>
#include <QVector>

#include <functional>

class BeepPlayer;
class SyncWindow;

// Flashes a SyncWindow white for 200 ms and has a beep sound at the same instant, once a
// second; the beeps take turns through the players given (one sink each), which play them
// at their times on their own. With the wall-clock time of
// a take's time 0 the flashes come half-way between two frames (a picture is grabbed at each
// frame's time), so that a flash shows in the file half a frame after it happened; the first
// comes as soon as it can, and not before the time given.
class FlashAndBeep : public QObject
{
public:
    FlashAndBeep(SyncWindow *window, const QVector<BeepPlayer *> &beepers);

    // Called the instant each flash shows, for a beep written then (no players given).
    void setOnFlash(const std::function<void()> &onFlash) { m_onFlash = onFlash; }
    // Schedules the flashes; the wall-clock time by which the last flash and beep are over.
    qint64 start(qint64 clockStart, int count, qint64 notBefore = 0);
    // When each flash showed (-1 for one not shown yet).
    const QVector<qint64> &flashedAt() const { return m_flashedAt; }
    // When each flash's beep sounded, once they are over (-1 for one not heard).
    QVector<qint64> beepedAt() const;

private:
    SyncWindow *m_window;
    QVector<BeepPlayer *> m_beepers;
    QVector<int> m_onsetsBefore;
    QVector<qint64> m_flashedAt;
    std::function<void()> m_onFlash;
};
