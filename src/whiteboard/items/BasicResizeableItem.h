#pragma once

#include "BasicItem.h"

#include <QObject>
#include <QPixmap>

// Base of the shapes and pictures that a right click selects: selection slots and the
// shared decoration constants.
class BasicResizeableItem
    : public QObject
    , public BasicItem
{
    Q_OBJECT
public:
    explicit BasicResizeableItem(QGraphicsItem *parent = nullptr);
    ~BasicResizeableItem() override;

    static constexpr qreal handleSize = 30.0;
    static constexpr qreal deleteSize = 60.0;
    // The delete button's picture, loaded once.
    static QPixmap deletePicture();

public slots:
    virtual void removeSelf();
    virtual void selectSelf();
    virtual void cancelSelectSelf();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

    // A left release ends the drag (dragMode back to idleMode); every release repaints.
    void endDrag(QGraphicsSceneMouseEvent *event, int idleMode);
    // Takes the item out of its scene and frees it once the current event is done.
    void deleteFromScene();
    static QRectF centredRect(const QPointF &centre, qreal side);
    static bool showsDecorations(const QStyleOptionGraphicsItem *option);
    void paintDeleteButton(QPainter *painter) const;

    QRectF deleteRect{0, 0, deleteSize, deleteSize};
    QPixmap deletePixmap;
    bool isPressed = false;
    int dragMode = 0;
};
