#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QAbstractButton;

// What the X server shows: the stacking order of the top-level windows and pictures of the
// screen as ffmpeg's x11grab takes them (see-through windows as the server draws them).
namespace ScreenCheck {

// The top-level windows from bottom to top: the window manager's client list when one runs
// (_NET_CLIENT_LIST_STACKING), else the root window's children (XQueryTree).
QList<WId> stackingOrder();
// Whether upper's window stands above lower's in that order; why tells what was found.
bool isAbove(QWidget *upper, QWidget *lower, QString *why);
// A picture of area of the screen through x11grab, kept as <bin>/screenshots/<name>.png;
// a null image when ffmpeg failed.
QImage grabArea(const QRect &area, const QString &name);
// Where button shows its text: the pixels its picture has otherwise with the text than without;
// an empty rectangle when it shows none.
QRect textInk(QAbstractButton *button);
// The share (0 to 1) of the pixels of image within rect that are within tolerance of colour.
double colourShare(const QImage &image, const QRect &rect, const QColor &colour, int tolerance);

} // namespace ScreenCheck
