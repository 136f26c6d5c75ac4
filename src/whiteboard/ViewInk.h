#pragma once

#include <QRectF>

class QPainter;
class QPaintDevice;

// What a view's ink layer does for the page's painting: the page's background calls drawInk
// and its foreground endFrame on the layer of the view being painted.
class ViewInk
{
public:
    virtual ~ViewInk();

    virtual void drawInk(QPainter *painter, const QRectF &exposed) = 0;
    virtual void endFrame(QPainter *painter) = 0;
    // Whether the page background and the ink of the frame being painted are drawn already:
    // the view paints its items over them, the page skips its background.
    virtual bool backgroundDrawn() const { return false; }

    // The layer of the device painter paints on, or none.
    static ViewInk *forPainter(const QPainter *painter);

protected:
    // The layer paints on device (a view's viewport) from now on.
    void registerDevice(const QPaintDevice *device);
    void unregisterDevice();

private:
    const QPaintDevice *m_device = nullptr;
};
