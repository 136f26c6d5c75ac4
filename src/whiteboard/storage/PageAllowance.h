#pragma once

#include <QtGlobal>

// What the pages read from files may hold in memory: every item becomes a board item, every
// three points of a stroke a curve segment item of it, and a picture takes its decoded size and
// its file's bytes. A page read on its own gets the page's allowance; the pages of a cloud day,
// read together, also share the day's.
class PageAllowance
{
public:
    // What the board holds for an item and for a point of a stroke, measured by
    // bench_pagememory (a page of dots: 660 bytes an item; an hour of strokes: 315 bytes a point).
    static constexpr qint64 itemBytes = 700;
    static constexpr qint64 pointBytes = 320;
    // Ten fingers that never stop, at the most points the board takes (one a finger every
    // 21 ms), draw 86,000 points in 240 items a minute: an hour of it is a page of 5.2 million
    // points, 80 MB on disk, that holds 1.55 GB and counts 1.55 GiB here. A page may hold 2.6
    // times that; real drawing, with its pauses, takes many hours to get there.
    static constexpr qint64 pageBytes = qint64(4) << 30;
    // A cloud day (at most 50 pages) is read whole to show it: five pages of such hours.
    static constexpr qint64 dayBytes = 2 * pageBytes;

    explicit PageAllowance(qint64 maxBytes);
    static PageAllowance page() { return PageAllowance(pageBytes); }
    static PageAllowance cloudDay() { return PageAllowance(dayBytes); }

    // What an item of n points holds, with pictureBytes for a picture.
    static qint64 costOf(qint64 points, qint64 pictureBytes = 0)
    {
        return itemBytes + points * pointBytes + pictureBytes;
    }
    // True when one more item that holds cost bytes fits.
    bool fits(qint64 cost) const { return cost <= m_maxBytes - m_bytes; }
    void take(qint64 cost) { m_bytes += cost; }

    qint64 maxBytes() const { return m_maxBytes; }
    qint64 bytes() const { return m_bytes; }

private:
    qint64 m_maxBytes;
    qint64 m_bytes = 0;
};
