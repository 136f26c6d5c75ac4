#include "ResizeablePixmapItem.h"

#include "Logger.h"
#include "MessageBoxCustom.h"
#include "PictureDecoder.h"
#include "PictureReader.h"

#include <QFileInfo>
#include <QPainter>
#include <QTimer>

ResizeablePixmapItem::ResizeablePixmapItem(QGraphicsItem *parent)
    : ResizeableRectItem(parent)
{}

ResizeablePixmapItem::~ResizeablePixmapItem() = default;

bool ResizeablePixmapItem::setPixmapFile(const QString &filePath, FileTrust::Links links)
{
    QString why;
    m_filePath = filePath;
    m_data = PictureReader::readFileBytes(filePath, links, PictureReader::pagePictureBytes, &why);
    m_pixmap = QPixmap();
    m_state = m_data.isEmpty() ? NoPicture : Decoding;
    const quint64 generation = ++m_generation;
    update();
    if (m_data.isEmpty()) {
        Logger::s_add(QStringLiteral("picture %1 skipped: %2").arg(filePath, why));
        return false;
    }
    PictureDecoder::decode(m_data, PictureReader::pagePictureBytes, this,
                           [this, generation](const QImage &image, const QString &refused) {
                               if (generation != m_generation)
                                   return;
                               if (image.isNull()) {
                                   Logger::s_add(QStringLiteral("picture %1 not shown, its file is kept: %2")
                                                     .arg(m_filePath, refused));
                                   m_state = NotShown;
                               } else {
                                   m_pixmap = QPixmap::fromImage(image);
                                   m_state = Shown;
                               }
                               update();
                               emit pictureDecoded(m_state);
                           });
    return true;
}

void ResizeablePixmapItem::tellNotInserted(const QString &filePath)
{
    const QString name = QFileInfo(filePath).fileName();
    QTimer::singleShot(0, [name] {
        MessageBoxCustom::showSubjectMessage(
            nullptr, tr("Insert picture"), tr("Picture not inserted"), Qt::AlignCenter,
            tr("%1 is not put on the page: it is larger than the board opens, takes too long to open, or is not a "
               "JPEG, PNG, BMP or GIF picture. The file itself is not changed.")
                .arg(name),
            Qt::AlignHCenter | Qt::AlignTop, tr("Got it"), QString(), MessageBoxCustom::PrimaryOk);
    });
}

void ResizeablePixmapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!m_pixmap.isNull()) {
        painter->drawPixmap(m_rect, m_pixmap, QRectF(m_pixmap.rect()));
    } else if (m_state == Decoding || m_state == NotShown) {
        // Where the picture goes, while it is decoded or when it cannot be shown.
        painter->save();
        painter->setPen(QPen(QColor(160, 160, 160), 0, Qt::DashLine));
        painter->setBrush(QColor(128, 128, 128, 40));
        painter->drawRect(m_rect);
        if (m_state == NotShown) {
            painter->setPen(QColor(200, 200, 200));
            painter->drawText(m_rect, Qt::AlignCenter | Qt::TextWordWrap, tr("This picture cannot be shown"));
        }
        painter->restore();
    }
    paintDecorations(painter, option);
}
