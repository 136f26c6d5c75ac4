#include "StrokeTails.h"

StrokeTails::StrokeTails(const QVector<SharpLineItemState> &tails)
    : m_tails(tails)
    , m_taken(tails.size(), false)
{
    for (int i = 0; i < tails.size(); ++i) {
        if (tails[i].points.size() == 3)
            m_byStart[key(tails[i].points.first())].append(i);
    }
}

const SharpLineItemState *StrokeTails::take(const PathItemGroupState &stroke)
{
    if (stroke.segments.isEmpty())
        return nullptr;
    const auto it = m_byStart.constFind(key(stroke.segments.last().end));
    if (it == m_byStart.constEnd())
        return nullptr;
    for (int i : *it) {
        if (!m_taken[i] && m_tails[i].pen == stroke.pen) {
            m_taken[i] = true;
            return &m_tails[i];
        }
    }
    return nullptr;
}
