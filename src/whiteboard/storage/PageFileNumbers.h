#pragma once

#include <QChar>
#include <QPointF>
#include <QStringRef>

// The numbers of a page state file: how they are read, and the bounds of what a page may hold.
class PageFileNumbers
{
public:
    // A page is three screens wide and high (23040 x 12960 on an 8K screen) and the view zooms
    // between the whole page and ten times; items are placed and drawn on the page, so 1e6 leaves
    // a wide margin while every dash, stroke and rectangle stays small enough to paint at once at
    // any zoom.
    static constexpr double MaxCoordinate = 1e6;
    // The scene rectangle: three times the largest screen side, with room to spare. The page
    // picture is rendered at a third of it.
    static constexpr double MaxPageSide = 25000;
    // The pen width bar goes up to 20.
    static constexpr int MaxPenWidth = 100;
    // The board only turns items: m11..m22 lie in [-1, 1] for every saved item and in the view's
    // zoom range for the page.
    static constexpr double MaxLinearEntry = 16;
    // A stroke's tail and a line hold three points; a stroke's curve segments are bounded by the
    // page's allowance alone (a finger may draw for minutes without a lift).
    static constexpr int MaxLinePoints = 15000;
    // How deep elements may nest: a page file holds its items one level below the page, and an
    // older or newer writer may wrap them in a few more; a file nested deeper is refused where
    // the bound is crossed, before the reader's stack of open elements grows any further.
    static constexpr int MaxDepth = 64;
    // The most bytes a page file may hold before it is read: an hour of ten fingers drawing
    // without a pause is 80 MB on disk (PageAllowance), and a page holds about 2.6 such hours. The
    // XML reader holds a value or a text whole before the page counts it, so a larger file is
    // refused unread.
    static constexpr qint64 MaxFileBytes = qint64(256) << 20;

    // A number of a page file as QStringRef::toFloat reads it, widened to double. The plain
    // decimal forms the writer makes ("-12.5", "1.25e-05") are parsed without Qt's locale
    // machinery; anything else (blanks, a plus sign, words, values a float does not hold) goes
    // to Qt itself.
    static double readFloat(const QStringRef &s);
    // Finite and at most bound away from 0 (NaN is not).
    static bool inRange(double v, double bound);

    // Calls f with each point of a "points" text, as pointsFromText reads them: the parts between
    // commas that hold exactly one blank.
    template<typename F>
    static void forEachPoint(const QStringRef &text, F &&f)
    {
        const QChar *c = text.unicode();
        const int n = text.size();
        for (int start = 0; start <= n;) {
            int end = start;
            int blank = -1;
            int blanks = 0;
            for (; end < n && c[end] != QLatin1Char(','); ++end) {
                if (c[end] == QLatin1Char(' ')) {
                    ++blanks;
                    blank = end;
                }
            }
            if (blanks == 1)
                f(QPointF(readFloat(text.mid(start, blank - start)), readFloat(text.mid(blank + 1, end - blank - 1))));
            start = end + 1;
        }
    }
};
