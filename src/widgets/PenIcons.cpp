#include "PenIcons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

QImage PenIcons::penIconImage(const QPen &pen, bool withWidth, bool whiteDisc)
{
    QImage image(QStringLiteral(":/resources/images/others/btn_none.png"));
    if (image.isNull())
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(QStringLiteral("#56AEFF")));
    p.drawEllipse(image.rect());
    p.setBrush(whiteDisc ? QColor(Qt::white) : pen.color());
    p.drawEllipse(image.rect().adjusted(3, 3, -3, -3));
    if (withWidth) {
        QFont font = p.font();
        font.setFamily(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(whiteDisc ? 20 : image.width() / 3);
        p.setFont(font);
        const QColor textColour =
            whiteDisc ? QColor(Qt::black) : QColor::fromRgb((pen.color().rgb() ^ 0xFFFFFF) | 0xFF000000);
        p.setPen(QPen(QBrush(textColour), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawText(image.rect(), Qt::AlignCenter, QString::number(pen.width()));
    }
    p.end();
    return image;
}

QIcon PenIcons::penColorIcon(const QPen &pen)
{
    return QIcon(QPixmap::fromImage(penIconImage(pen, false, false)));
}
QIcon PenIcons::penIcon(const QPen &pen)
{
    return QIcon(QPixmap::fromImage(penIconImage(pen, true, false)));
}
QIcon PenIcons::penWidthIcon(const QPen &pen)
{
    return QIcon(QPixmap::fromImage(penIconImage(pen, true, true)));
}
