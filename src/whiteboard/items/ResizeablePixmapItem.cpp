#include "ResizeablePixmapItem.h"

#include "Logger.h"
#include "PictureReader.h"

#include <QPainter>

ResizeablePixmapItem::ResizeablePixmapItem(QGraphicsItem *parent)
    : ResizeableRectItem(parent)
{}

ResizeablePixmapItem::~ResizeablePixmapItem() = default;

QByteArray ResizeablePixmapItem::pictureFormat(const QByteArray &content, const QString &suffix)
{
    return PictureReader::formatOf(content, suffix);
}

void ResizeablePixmapItem::setPixmapFile(const QString &filePath, FileTrust::Links links)
{
    QByteArray content;
    QString why;
    const QImage picture = PictureReader::readFile(filePath, links, PictureReader::pagePictureBytes, &content, &why);
    if (picture.isNull())
        Logger::s_add(QStringLiteral("picture %1 skipped: %2").arg(filePath, why));
    m_filePath = filePath;
    m_data = content;
    m_pixmap = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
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
