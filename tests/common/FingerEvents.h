#pragma once

#include <QPointF>
#include <QTouchEvent>
#include <QVector>

// A touch event of fingers 0, 1, ... each now at now[f] and before at last[f] (scene and
// widget positions alike), for input sent straight to a scene.
inline QTouchEvent fingersEvent(QTouchDevice *device, QEvent::Type type, Qt::TouchPointState state,
                                const QVector<QPointF> &now, const QVector<QPointF> &last)
{
    QList<QTouchEvent::TouchPoint> points;
    for (int f = 0; f < now.size(); ++f) {
        QTouchEvent::TouchPoint tp(f);
        tp.setState(state);
        tp.setScenePos(now[f]);
        tp.setLastScenePos(last[f]);
        tp.setPos(now[f]);
        tp.setLastPos(last[f]);
        points.append(tp);
    }
    return QTouchEvent(type, device, Qt::NoModifier, state, points);
}
