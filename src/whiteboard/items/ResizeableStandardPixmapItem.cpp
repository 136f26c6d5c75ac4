#include "ResizeableStandardPixmapItem.h"

#include <QPainter>

ResizeableStandardPixmapItem::ResizeableStandardPixmapItem(QGraphicsItem *parent)
    : ResizeableRectItem(parent)
{}

ResizeableStandardPixmapItem::~ResizeableStandardPixmapItem() = default;

QString ResizeableStandardPixmapItem::pixmapPathForType(int type)
{
    static const struct
    {
        int first;
        int count;
        const char *folder;
        const char *name;
    } groups[] = {
        {1000, 6, "math", "math"},       {2000, 25, "physical", "physic"}, {3000, 25, "chemical", "chemical"},
        {4000, 5, "biology", "biology"}, {5000, 17, "common", "common"},
    };
    for (const auto &g : groups) {
        if (type >= g.first && type < g.first + g.count) {
            return QStringLiteral(":/resources/images/graphic_shape/%1/%2_%3.png")
                .arg(QLatin1String(g.folder), QLatin1String(g.name))
                .arg(type - g.first + 1, 2, 10, QLatin1Char('0'));
        }
    }
    return QString();
}

void ResizeableStandardPixmapItem::setPixmapType(int type)
{
    m_pixmapType = type;
    const QString path = pixmapPathForType(type);
    m_pixmap = path.isEmpty() ? QPixmap() : QPixmap(path);
    update();
}

void ResizeableStandardPixmapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!m_pixmap.isNull())
        painter->drawPixmap(m_rect, m_pixmap, QRectF(m_pixmap.rect()));
    paintDecorations(painter, option);
}
