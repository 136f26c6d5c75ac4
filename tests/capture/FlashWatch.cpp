#include "FlashWatch.h"

#include "InstrumentThread.h"

#include <QDateTime>
#include <QMutexLocker>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>

namespace {
// Luma above this is white, below the dark threshold dark.
const int kWhite = 160;
const int kDark = 96;
// A read waiting longer than this stands for a stall of the X server: half a frame of 15 a
// second (a grab waiting that long comes back for the next frame).
const qint64 kStallMs = 33;
} // namespace

FlashWatch::FlashWatch(const QPoint &point)
    : m_point(point)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    m_running = true;
    m_thread = std::thread([this, display] {
        watch(display);
        XCloseDisplay(display);
    });
}

FlashWatch::~FlashWatch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QVector<qint64> FlashWatch::onsets() const
{
    QMutexLocker locker(&m_lock);
    return m_onsets;
}

QVector<qint64> FlashWatch::onsetGaps() const
{
    QMutexLocker locker(&m_lock);
    return m_onsetGaps;
}

QVector<QPair<qint64, qint64>> FlashWatch::stalls() const
{
    QMutexLocker locker(&m_lock);
    return m_stalls;
}

void FlashWatch::watch(Display *display)
{
    runAheadOfLoad();
    const Window root = DefaultRootWindow(display);
    qint64 lastDark = -1, lastRead = -1;
    bool white = false;
    while (!m_stop) {
        XImage *image = XGetImage(display, root, m_point.x(), m_point.y(), 1, 1, AllPlanes, ZPixmap);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (!image)
            break;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        const int r = int((pixel >> 16) & 0xff), g = int((pixel >> 8) & 0xff), b = int(pixel & 0xff);
        const int luma = (r * 299 + g * 587 + b * 114) / 1000;
        if (lastRead >= 0 && now - lastRead > m_longestGapMs)
            m_longestGapMs = now - lastRead;
        if (lastRead >= 0 && now - lastRead > kStallMs) {
            QMutexLocker locker(&m_lock);
            m_stalls << qMakePair(lastRead, now);
        }
        lastRead = now;
        if (luma < kDark) {
            white = false;
            lastDark = now;
        } else if (luma > kWhite && !white) {
            white = true;
            if (lastDark >= 0) {
                QMutexLocker locker(&m_lock);
                m_onsets << (lastDark + now) / 2;
                m_onsetGaps << now - lastDark;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_running = false;
}
