#pragma once

#include "FileTrust.h"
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

    // The picture of a file, when it is a regular file (a link is followed only when links
    // says so) whose decoded size is within PictureReader::pagePictureBytes; else none, with a
    // log line.
    void setPixmapFile(const QString &filePath, FileTrust::Links links = FileTrust::RefuseLinks);
    QPixmap pixmap() const { return m_pixmap; }
    QString pixmapFilePath() const { return m_filePath; }
    QByteArray pixmapData() const { return m_data; }

    // The decoder format for a file (PictureReader::formatOf).
    static QByteArray pictureFormat(const QByteArray &content, const QString &suffix);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ResizeablePixmapItemType; }

private:
    QPixmap m_pixmap;
    QString m_filePath;
    QByteArray m_data;
};
