#pragma once

#include <QtGlobal>

// How many items and points the pages read from files may hold: every item becomes a board
// item, every three points of a stroke a curve segment of it. A page read on its own gets the
// page's allowance; the pages of a cloud day, read together, also share the day's.
class PageAllowance
{
public:
    // Far above any page drawn at the board: the heaviest page the board is measured with
    // (2,000 strokes of 5 segments and a tail) holds 36,000 points in 4,000 items, and
    // 500,000 points are nearly an hour of writing without a pause. A page at these limits
    // is read and put on screen in about 0.3 s and holds about 200 MB (bench_boardfiles).
    static constexpr int pageItems = 50000;
    static constexpr qint64 pagePoints = 500000;
    // A cloud day (at most 50 pages): 50 such heavy pages hold 1.8 million points; five pages
    // at the page's limits fill it.
    static constexpr int dayItems = 5 * pageItems;
    static constexpr qint64 dayPoints = 5 * pagePoints;

    PageAllowance(int items, qint64 points);
    static PageAllowance page() { return PageAllowance(pageItems, pagePoints); }
    static PageAllowance cloudDay() { return PageAllowance(dayItems, dayPoints); }

    // True when one more item of n points fits.
    bool fits(qint64 n) const { return m_items < m_maxItems && m_points + n <= m_maxPoints; }
    void take(qint64 n);

    int maxItems() const { return m_maxItems; }
    qint64 maxPoints() const { return m_maxPoints; }
    int items() const { return m_items; }
    qint64 points() const { return m_points; }

private:
    int m_maxItems;
    qint64 m_maxPoints;
    int m_items = 0;
    qint64 m_points = 0;
};
