#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QAbstractButton;

// Measures on pictures of the screen and of widgets.
namespace PictureCheck {

// The share (0 to 1) of the pixels of image within rect that are within tolerance of colour.
double colourShare(const QImage &image, const QRect &rect, const QColor &colour, int tolerance);
// Where button shows its text: the pixels its picture has otherwise with the text than without;
// an empty rectangle when it shows none.
QRect textInk(QAbstractButton *button);

} // namespace PictureCheck
