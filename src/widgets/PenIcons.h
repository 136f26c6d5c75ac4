#pragma once

#include <QIcon>
#include <QImage>
#include <QPen>

// The round pen buttons: colour disc, with the width written on it, or a white disc.
class PenIcons
{
public:
    PenIcons() = delete;

    static QIcon penColorIcon(const QPen &pen);
    static QIcon penIcon(const QPen &pen);
    static QIcon penWidthIcon(const QPen &pen);
    static QImage penIconImage(const QPen &pen, bool withWidth, bool whiteDisc);
};
