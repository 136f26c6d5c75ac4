#pragma once

#include <QImage>
#include <QMetaType>

// One decoded picture as the video decoder hands it on: the picture (RGB32 at the output
// size) and its time in seconds (the video clock when it was made). sourceTimeUs is the
// wall-clock time (us since the epoch) at which a live source took it, when the sender
// reports it; else 0.
class FrameParam
{
public:
    FrameParam() = default;
    FrameParam(const QImage &image, double time, qint64 sourceTimeUs = 0);

    // Makes the type known to queued connections (once per process).
    static void registerType();

    QImage image;
    double time = 0;
    qint64 sourceTimeUs = 0;
};

Q_DECLARE_METATYPE(FrameParam)
