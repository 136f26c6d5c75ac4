#pragma once

#include <QList>
#include <QPair>
#include <QString>

struct CaptureDevice
{
    QString description; // what the user sees: the V4L2 card name, or the screen source's name
    QString device;      // what FFmpeg opens: "/dev/videoN", or the X display for the screen source
    bool isScreen = false;
    // The FFmpeg input that reads it: "video4linux2" for a camera node; a test source names its own.
    QString inputFormat;
    // Input options of a test source (for example the size and pixel format of raw frames).
    QList<QPair<QString, QString>> options;
};

// The capture-device list: V4L2 nodes that can capture video, plus the screen source
// "screen-capture-recorder" while it is registered and an X display is reachable.
// A test source stands in for a camera on machines without one: BRASKO_TEST_CAMERA holds
// "<FFmpeg input format>:<address>" (for example "lavfi:testsrc2=size=640x480:rate=30" or
// "rawvideo:/tmp/camera.fifo"), BRASKO_TEST_CAMERA_OPTIONS optional "key=value" pairs joined
// by ':' (for example "video_size=640x480:pixel_format=bgr0:framerate=30"), and
// BRASKO_TEST_CAMERA_NAME its description (default "Brasko test camera"). It comes last in
// the list, after the camera nodes.
class CaptureDeviceList
{
public:
    static QList<CaptureDevice> devices();
    // Tests replace the list; an empty optional restores the real one.
    static void setOverride(const QList<CaptureDevice> &devices);
    static void clearOverride();

    static QList<CaptureDevice> videoNodes();
    // The test source named by the environment; false when none is named or it is malformed.
    static bool testSource(CaptureDevice *device);
    static bool displayReachable();
};
