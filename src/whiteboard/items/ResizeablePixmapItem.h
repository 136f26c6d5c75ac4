#pragma once

#include "FileTrust.h"
#include "ResizeableRectItem.h"

#include <QByteArray>
#include <QPixmap>

// A picture from a file, stretched over a resizeable rectangle. The file's bytes are kept from
// the moment they are read, so that a page save stores a copy beside the page files whether the
// picture is shown yet or not; it is decoded on a worker (PictureDecoder) and shown once decoded.
class ResizeablePixmapItem : public ResizeableRectItem
{
    Q_OBJECT
public:
    enum PictureState {
        NoPicture, // no file read
        Decoding,  // its bytes held, decoding on a worker
        Shown,
        NotShown // its bytes held (and saved with the page), but they did not decode
    };

    explicit ResizeablePixmapItem(QGraphicsItem *parent = nullptr);
    ~ResizeablePixmapItem() override;

    // Reads the picture of a file when it is a regular file (a link is followed only when links
    // says so) that PictureReader takes within pagePictureBytes, and starts decoding it; true
    // then. Else false, with a log line and nothing held.
    bool setPixmapFile(const QString &filePath, FileTrust::Links links = FileTrust::RefuseLinks);
    QPixmap pixmap() const { return m_pixmap; }
    QString pixmapFilePath() const { return m_filePath; }
    QByteArray pixmapData() const { return m_data; }
    PictureState pictureState() const { return m_state; }

    // Tells the teacher that the picture file she chose is not put on the page (after the
    // event under way, in her language).
    static void tellNotInserted(const QString &filePath);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ResizeablePixmapItemType; }

signals:
    // Decoding ended: the picture is shown, or (NotShown) it is not.
    void pictureDecoded(ResizeablePixmapItem::PictureState state);

private:
    QPixmap m_pixmap;
    QString m_filePath;
    QByteArray m_data;
    PictureState m_state = NoPicture;
    // Decodings of an earlier file end unseen.
    quint64 m_generation = 0;
};
