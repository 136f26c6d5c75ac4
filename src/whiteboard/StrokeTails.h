#pragma once

#include "SceneState.h"

#include <QHash>
#include <QPair>
#include <QPointF>
#include <QVector>

// The file keeps a stroke's tail among the tails: it is the one of three points, with the
// stroke's pen, that starts where the stroke's last segment ends (the first not yet taken).
class StrokeTails
{
public:
    explicit StrokeTails(const QVector<SharpLineItemState> &tails);

    // The tail of this stroke, or null; each tail is given once.
    const SharpLineItemState *take(const PathItemGroupState &stroke);
    bool isTaken(int i) const { return m_taken[i]; }

private:
    static QPair<qreal, qreal> key(const QPointF &p) { return {p.x(), p.y()}; }

    const QVector<SharpLineItemState> &m_tails;
    QVector<bool> m_taken;
    QHash<QPair<qreal, qreal>, QVector<int>> m_byStart;
};
