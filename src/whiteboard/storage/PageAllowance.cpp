#include "PageAllowance.h"

PageAllowance::PageAllowance(int items, qint64 points)
    : m_maxItems(items)
    , m_maxPoints(points)
{}

void PageAllowance::take(qint64 n)
{
    ++m_items;
    m_points += n;
}
