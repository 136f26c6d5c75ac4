#pragma once

#include <QMap>
#include <QPointF>

class BoardScene;
class EraserItem;
class StrokeBuilder;

// The eraser squares of the fingers: each takes away the ink (segments, also those inside
// stroke groups, tails, lines and dots) under it. Its side is the eraser width on screen.
class BoardEraser
{
public:
    BoardEraser(BoardScene *scene, StrokeBuilder *strokes);

    void eraseAt(int id, const QPointF &p);
    void removeEraser(int id);
    void removeAllErasers();

private:
    void eraseUnder(EraserItem *eraser);

    BoardScene *m_scene;
    StrokeBuilder *m_strokes;
    QMap<int, EraserItem *> m_erasers;
};
