#pragma once

#include <QObject>
#include <QVector>

class BeepPlayer;
class SyncWindow;

// Flashes a SyncWindow white for 200 ms and starts a beep at the same instant, once a second.
// With the wall-clock time of a take's time 0 the flashes come half-way between two frames
// (a picture is grabbed at each frame's time), so that a flash shows in the file half a
// frame after it happened; the first comes as soon as it can.
class FlashAndBeep : public QObject
{
public:
    FlashAndBeep(SyncWindow *window, BeepPlayer *beeper);

    // Schedules the flashes; the wall-clock time by which the last flash and beep are over.
    qint64 start(qint64 clockStart, int count);
    // When each flash showed (-1 for one not shown yet).
    const QVector<qint64> &flashedAt() const { return m_flashedAt; }

private:
    SyncWindow *m_window;
    BeepPlayer *m_beeper;
    QVector<qint64> m_flashedAt;
};
