#pragma once

#include <QRect>
#include <QString>

#include <memory>

// Reads a region of an X screen with the pointer drawn in: 32-bit pixels in memory order blue,
// green, red, unused. One batch of requests a picture: the X server stamps the moment just
// before and just after it reads the screen, so a picture whose answer was held up on its way
// back is still known for when the screen was read. Shared memory where the server offers it.
class X11ScreenGrab
{
public:
    struct Picture
    {
        const uchar *data = nullptr;
        int stride = 0;
        int width = 0;
        int height = 0;
        // On the monotonic clock (ns, nowNs): asked, the X server's read of the screen (from,
        // to: within the asking and the answer), answered.
        qint64 askedNs = 0;
        qint64 readFromNs = 0;
        qint64 readToNs = 0;
        qint64 backNs = 0;
    };

    X11ScreenGrab();
    ~X11ScreenGrab();
    X11ScreenGrab(const X11ScreenGrab &) = delete;
    X11ScreenGrab &operator=(const X11ScreenGrab &) = delete;

    // Opens a display (empty: the program's own) for a region of its screen; false, with the
    // reason in *error, when the display cannot be reached, the region is not on the screen or
    // the screen's pixels are not 32 bits.
    bool open(const QString &display, const QRect &region, QString *error);
    // Asks the X server for the next picture, without waiting for it.
    void ask();
    // Waits for the picture asked for. Its pixels stay valid until the next ask. False when the
    // display can no longer be read (its connection broke, or the read failed).
    bool collect(Picture *picture);
    bool grab(Picture *picture)
    {
        ask();
        return collect(picture);
    }
    // Whether the pictures come through shared memory.
    bool sharesMemory() const;

    // The monotonic clock the times are given on.
    static qint64 nowNs();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
