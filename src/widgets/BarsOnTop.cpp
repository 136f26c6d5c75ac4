#include "BarsOnTop.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace {
QList<QPointer<QWidget>> &bars()
{
    static QList<QPointer<QWidget>> list;
    return list;
}
} // namespace

void BarsOnTop::add(QWidget *bar)
{
    if (bar && !bars().contains(bar))
        bars().append(bar);
}

QRect BarsOnTop::shownArea(const QRect &column)
{
    QRect area;
    for (const QPointer<QWidget> &bar : qAsConst(bars())) {
        if (!bar || !bar->isVisible())
            continue;
        const QRect g = bar->frameGeometry();
        // Only the bars in the window's columns stand in its way up or down.
        if (g.right() >= column.left() && g.left() <= column.right())
            area |= g;
    }
    return area;
}

QPoint BarsOnTop::clearOf(const QRect &frame, const QRect &screen)
{
    const QRect area = shownArea(frame);
    if (area.isEmpty() || !area.intersects(frame))
        return frame.topLeft();
    const QPoint up(frame.x(), area.top() - frame.height());
    const QPoint down(frame.x(), area.bottom() + 1);
    const bool upFits = up.y() >= screen.top();
    const bool downFits = down.y() + frame.height() - 1 <= screen.bottom();
    if (upFits && (!downFits || frame.y() - up.y() <= down.y() - frame.y()))
        return up;
    return downFits ? down : frame.topLeft();
}
