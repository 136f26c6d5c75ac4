#pragma once

#include "ResizeableRectItem.h"

#include <QByteArray>
#include <QPixmap>

// A picture from a file, stretched over a resizeable rectangle. The file's bytes are
// kept so that a page save can store a copy beside the page files.
class ResizeablePixmapItem : public ResizeableRectItem
{
    Q_OBJECT
public:
    explicit ResizeablePixmapItem(QGraphicsItem *parent = nullptr);
    ~ResizeablePixmapItem() override;

    void setPixmapFile(const QString &filePath);
    QPixmap pixmap() const { return m_pixmap; }
    QString pixmapFilePath() const { return m_filePath; }
    QByteArray pixmapData() const { return m_data; }

    // The decoder format for a file: "PNG" or "JPG" by the signature within its first
    // 20 bytes, else its suffix.
    static QByteArray pictureFormat(const QByteArray &content, const QString &suffix);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ResizeablePixmapItemType; }

private:
    QPixmap m_pixmap;
    QString m_filePath;
    QByteArray m_data;
};
