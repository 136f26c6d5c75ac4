#include "FrameParam.h"

FrameParam::FrameParam(const QImage &image, double time, qint64 sourceTimeUs)
    : image(image)
    , time(time)
    , sourceTimeUs(sourceTimeUs)
{}

void FrameParam::registerType()
{
    static const int id = qRegisterMetaType<FrameParam>("FrameParam");
    Q_UNUSED(id)
}
