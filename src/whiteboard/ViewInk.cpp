#include "ViewInk.h"

#include <QList>
#include <QPainter>

namespace {
QList<ViewInk *> &layers()
{
    static QList<ViewInk *> list;
    return list;
}
} // namespace

ViewInk::~ViewInk()
{
    unregisterDevice();
}

ViewInk *ViewInk::forPainter(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    for (ViewInk *layer : qAsConst(layers())) {
        if (layer->m_device == device)
            return layer;
    }
    return nullptr;
}

void ViewInk::registerDevice(const QPaintDevice *device)
{
    unregisterDevice();
    m_device = device;
    layers().append(this);
}

void ViewInk::unregisterDevice()
{
    if (m_device)
        layers().removeAll(this);
    m_device = nullptr;
}
