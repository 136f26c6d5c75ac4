#pragma once

#include "AvPointers.h"

#include <QRect>
#include <QString>

#include <atomic>
#include <memory>

class X11ScreenGrab;

// The pictures of the screen source: the X screen through a grab of the program's own, which
// knows when the X server read each picture, or another FFmpeg input handed in by
// ScreenGrabInput (a test's picture source).
class ScreenPictures
{
public:
    struct Picture
    {
        const uint8_t *planes[4] = {nullptr, nullptr, nullptr, nullptr};
        int lines[4] = {0, 0, 0, 0};
        int width = 0;
        int height = 0;
        int pixelFormat = -1; // AVPixelFormat
        // How long before the read returned the screen was last read (0 where not known).
        qint64 readBeforeBackNs = 0;
    };

    ScreenPictures();
    ~ScreenPictures();

    // Opens the screen region given; false with the failure logged. The stop flag breaks off an
    // FFmpeg input's wait.
    bool open(const QRect &region, const std::atomic<bool> *stop);
    enum Result { Failed = -1, NoneYet = 0, Read = 1 };
    // Reads the next picture; it stays valid until the next read.
    Result read(Picture *picture);
    void close();

private:
    bool openFfmpeg(const QRect &region);
    Result readFfmpeg(Picture *picture);
    static int interruptCallback(void *opaque);

    const std::atomic<bool> *m_stop = nullptr;
    std::unique_ptr<X11ScreenGrab> m_grab;
    AvInputContextPtr m_input;
    AvCodecContextPtr m_decoder;
    AvFramePtr m_decoded;
    AvPacketPtr m_packet;
    int m_streamIndex = -1;
};
