#pragma once

#include <QImage>
#include <QSize>

// What a player paints into (the video widget implements it). Called on the GUI thread.
class VlcVideoDelegate
{
public:
    virtual ~VlcVideoDelegate() = default;
    // A new picture (RGB32); a null image clears the picture.
    virtual void presentFrame(const QImage &frame) = 0;
    // The size the picture is shown at, which a back end may scale to; empty = any.
    virtual QSize displaySize() const = 0;
};
