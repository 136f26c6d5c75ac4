#include "SyncWindow.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>

namespace {
const int kBox = 200;
const int kRowY = kBox + 20;
} // namespace

SyncWindow::SyncWindow(qint64 base)
    : m_base(base)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, (kBits + 2) * kCell, kRowY + kCell + 20);
    connect(&m_timer, &QTimer::timeout, this, [this] { repaint(); });
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.start(10);
}

qint64 SyncWindow::setFlash(bool on)
{
    m_flash = on;
    repaint();
    QGuiApplication::sync();
    return QDateTime::currentMSecsSinceEpoch();
}

QPoint SyncWindow::flashPoint()
{
    return QPoint(kBox / 2, kBox / 2);
}

QVector<QPoint> SyncWindow::cellPoints()
{
    QVector<QPoint> points;
    for (int i = 0; i < kBits + 2; ++i)
        points << QPoint(i * kCell + kCell / 2, kRowY + kCell / 2);
    return points;
}

qint64 SyncWindow::shownTime(const QVector<int> &cellLuma)
{
    if (cellLuma.size() != kBits + 2)
        return -1;
    const int white = cellLuma[0], black = cellLuma[1];
    if (white - black < 100)
        return -1;
    const int middle = (white + black) / 2;
    qint64 value = 0;
    for (int i = 0; i < kBits; ++i)
        value = value * 2 + (cellLuma[i + 2] > middle ? 1 : 0);
    return value;
}

int SyncWindow::stalledFrames() const
{
    int frames = 0;
    for (int i = 1; i < m_paints.size(); ++i) {
        const qint64 gap = m_paints[i] - m_paints[i - 1];
        if (gap >= 50)
            frames += 1 + int(gap * 15 / 1000);
    }
    return frames;
}

void SyncWindow::paintEvent(QPaintEvent *)
{
    m_paints << QDateTime::currentMSecsSinceEpoch();
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    p.fillRect(0, 0, kBox, kBox, m_flash ? Qt::white : Qt::black);
    const qint64 shown = (QDateTime::currentMSecsSinceEpoch() - m_base) & ((1 << kBits) - 1);
    p.fillRect(0, kRowY, kCell, kCell, Qt::white);
    p.fillRect(kCell, kRowY, kCell, kCell, Qt::black);
    for (int i = 0; i < kBits; ++i) {
        const bool one = (shown >> (kBits - 1 - i)) & 1;
        p.fillRect((i + 2) * kCell, kRowY, kCell, kCell, one ? Qt::white : Qt::black);
    }
}
