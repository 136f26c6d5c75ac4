#include "ResizeablePixmapItem.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

ResizeablePixmapItem::ResizeablePixmapItem(QGraphicsItem *parent)
    : ResizeableRectItem(parent)
{}

ResizeablePixmapItem::~ResizeablePixmapItem() = default;

QByteArray ResizeablePixmapItem::pictureFormat(const QByteArray &content, const QString &suffix)
{
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray jfif("JFIF\0", 5);
    const QByteArray head = content.left(20);
    if (head.contains(png))
        return QByteArrayLiteral("PNG");
    if (head.contains(jfif))
        return QByteArrayLiteral("JPG");
    return suffix.toLatin1();
}

void ResizeablePixmapItem::setPixmapFile(const QString &filePath)
{
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    QPixmap picture;
    QByteArray content;
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly)) {
        content = file.readAll();
        if (!picture.loadFromData(content, pictureFormat(content, suffix).constData()))
            picture = QPixmap();
        file.close();
    }
    m_filePath = filePath;
    m_data = picture.isNull() ? QByteArray() : content;
    m_pixmap = picture;
    update();
}

void ResizeablePixmapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!m_pixmap.isNull())
        painter->drawPixmap(m_rect, m_pixmap, QRectF(m_pixmap.rect()));
    paintDecorations(painter, option);
}
