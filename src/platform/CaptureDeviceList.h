#pragma once

#include <QList>
#include <QString>

struct CaptureDevice
{
    QString description; // what the user sees: the V4L2 card name, or the screen source's name
    QString device;      // what FFmpeg opens: "/dev/videoN", or the X display for the screen source
    bool isScreen = false;
};

// The capture-device list: V4L2 nodes that can capture video, plus the screen source
// "screen-capture-recorder" while it is registered and an X display is reachable.
class CaptureDeviceList
{
public:
    static QList<CaptureDevice> devices();
    // Tests replace the list; an empty optional restores the real one.
    static void setOverride(const QList<CaptureDevice> &devices);
    static void clearOverride();

    static QList<CaptureDevice> videoNodes();
    static bool displayReachable();
};
