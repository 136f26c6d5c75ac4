#include "BasicResizeableItem.h"

#include "SelectableItemHost.h"

#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

BasicResizeableItem::BasicResizeableItem(QGraphicsItem *parent)
    : QObject(nullptr)
    , BasicItem(parent)
    , deletePixmap(deletePicture())
{}

BasicResizeableItem::~BasicResizeableItem() = default;

QPixmap BasicResizeableItem::deletePicture()
{
    static const QPixmap picture(QStringLiteral(":/resources/images/others/delete.png"));
    return picture;
}

void BasicResizeableItem::removeSelf()
{
    deleteLater();
}

void BasicResizeableItem::selectSelf()
{
    SelectableItemHost *host = dynamic_cast<SelectableItemHost *>(scene());
    if (host)
        host->setItemsSelectable(false);
    setFlags(flags() | QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
    setSelected(true);
    if (host)
        host->noteSelectable(this);
}

void BasicResizeableItem::cancelSelectSelf()
{
    setFlag(QGraphicsItem::ItemIsMovable, false);
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setSelected(false);
}

void BasicResizeableItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    if (flags() & QGraphicsItem::ItemIsSelectable)
        cancelSelectSelf();
    else
        selectSelf();
    event->accept();
}

void BasicResizeableItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    update();
    QGraphicsItem::mouseReleaseEvent(event);
}

void BasicResizeableItem::endDrag(QGraphicsSceneMouseEvent *event, int idleMode)
{
    if (event->button() == Qt::LeftButton) {
        isPressed = false;
        dragMode = idleMode;
    }
    BasicResizeableItem::mouseReleaseEvent(event);
}

void BasicResizeableItem::deleteFromScene()
{
    if (QGraphicsScene *s = scene())
        s->removeItem(this);
    removeSelf();
}

QRectF BasicResizeableItem::centredRect(const QPointF &centre, qreal side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

bool BasicResizeableItem::showsDecorations(const QStyleOptionGraphicsItem *option)
{
    return option && (option->state & QStyle::State_Selected) && !(option->state & QStyle::State_Sunken);
}

void BasicResizeableItem::paintDeleteButton(QPainter *painter) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!deletePixmap.isNull())
        painter->drawPixmap(deleteRect.toRect(), deletePixmap);
    painter->restore();
}
