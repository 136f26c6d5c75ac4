#pragma once

#include <QPoint>
#include <QTimer>
#include <QVector>
#include <QWidget>

// A window for measuring a recording against real time, placed at the top left of the
// screen: a box that flashes white (black otherwise) and a row of cells that shows, in
// binary, the wall-clock time of the window's last paint less a base (milliseconds; white
// cells are ones), between a white and a black reference cell. It paints 100 times a second.
class SyncWindow : public QWidget
{
public:
    static const int kBits = 24;
    static const int kCell = 40;

    explicit SyncWindow(qint64 base);

    // Shows or hides the flash at once; the wall-clock time at which the X server has it.
    qint64 setFlash(bool on);
    // The wall-clock times of its paints.
    const QVector<qint64> &paintTimes() const { return m_paints; }
    // Pictures grabbed 15 times a second that can show the same time as the one before
    // because the window did not paint in between (its pauses of 50 ms or more).
    int stalledFrames() const;

    // Where to read the recorded screen.
    static QPoint flashPoint();
    // The white and the black reference cell, then the bits, most significant first.
    static QVector<QPoint> cellPoints();
    // The time a recorded picture shows, from the luma at cellPoints(); -1 when unreadable.
    static qint64 shownTime(const QVector<int> &cellLuma);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_base;
    bool m_flash = false;
    QTimer m_timer;
    QVector<qint64> m_paints;
};
