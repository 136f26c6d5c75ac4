#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>

class QAbstractButton;

// Measures on pictures of the screen and of widgets.
namespace PictureCheck {

// The share (0 to 1) of the pixels of image within rect that are within tolerance of colour.
double colourShare(const QImage &image, const QRect &rect, const QColor &colour, int tolerance);
// The share (0 to 1) of the opaque pixels of painted within where (painted's own coordinates;
// all of it when empty) that shown holds, within tolerance, at the same place moved by offset.
double sameShare(const QImage &painted, const QImage &shown, const QPoint &offset, const QRegion &where, int tolerance);
// Where button shows its text: the pixels its picture has otherwise with the text than without;
// an empty rectangle when it shows none.
QRect textInk(QAbstractButton *button);

} // namespace PictureCheck
