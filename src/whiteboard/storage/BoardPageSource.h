#pragma once

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QPen>
#include <QString>
#include <QTransform>

class QGraphicsScene;

// What a page save reads of a live page (GUI thread): the page record's head, its files
// and object key, and the scene that holds its items.
class BoardPageSource
{
public:
    virtual ~BoardPageSource() = default;

    // The items, scene rectangle and rendering of the page.
    virtual QGraphicsScene *pageScene() = 0;
    virtual int pageId() = 0;
    virtual QDateTime pageCreateTime() = 0;
    virtual QDateTime pageUpdateTime() = 0;
    virtual QColor pageBackgroundColor() = 0;
    virtual int pageBackgroundStyle() = 0;
    virtual QPen pageToolPen() = 0;
    virtual QBrush pageToolBrush() = 0;
    // The transform of the view that shows the page; identity without one.
    virtual QTransform pageViewTransform() = 0;
    // The file name without suffix ("yyMMdd" and the two-digit id).
    virtual QString pageName() = 0;
    virtual QString pageImageFilePath() = 0;
    virtual QString pageStateFilePath() = 0;
    // The picture's object key, relative to the save folder.
    virtual QString pageImageKey() = 0;
};
