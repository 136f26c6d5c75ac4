#include "PictureCheck.h"

#include <QAbstractButton>
#include <QPixmap>

namespace PictureCheck {

double colourShare(const QImage &image, const QRect &rect, const QColor &colour, int tolerance)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    int near = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            near += qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                    qAbs(c.blue() - colour.blue()) <= tolerance;
        }
    }
    return double(near) / (r.width() * r.height());
}

double sameShare(const QImage &painted, const QImage &shown, const QPoint &offset, const QRegion &where, int tolerance)
{
    const QRegion area = where.isEmpty() ? QRegion(painted.rect()) : where.intersected(painted.rect());
    int opaque = 0;
    int same = 0;
    for (const QRect &r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor p = painted.pixelColor(x, y);
                if (p.alpha() < 255)
                    continue;
                ++opaque;
                const QPoint at = QPoint(x, y) + offset;
                if (!shown.rect().contains(at))
                    continue;
                const QColor s = shown.pixelColor(at);
                same += qAbs(s.red() - p.red()) <= tolerance && qAbs(s.green() - p.green()) <= tolerance &&
                        qAbs(s.blue() - p.blue()) <= tolerance;
            }
        }
    }
    return opaque ? double(same) / opaque : 0;
}

QRect textInk(QAbstractButton *button)
{
    const QImage withText = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString text = button->text();
    button->setText(QString());
    const QImage withoutText = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    button->setText(text);
    QRect ink;
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x)
            if (withText.pixel(x, y) != withoutText.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace PictureCheck
