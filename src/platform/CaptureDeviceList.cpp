#include "CaptureDeviceList.h"

#include "ScreenSourceRegistration.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
QMutex s_mutex;
bool s_hasOverride = false;
QList<CaptureDevice> s_override;
} // namespace

void CaptureDeviceList::setOverride(const QList<CaptureDevice> &devices)
{
    QMutexLocker lock(&s_mutex);
    s_override = devices;
    s_hasOverride = true;
}

void CaptureDeviceList::clearOverride()
{
    QMutexLocker lock(&s_mutex);
    s_override.clear();
    s_hasOverride = false;
}

QList<CaptureDevice> CaptureDeviceList::videoNodes()
{
    QList<CaptureDevice> list;
    const QStringList nodes =
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System, QDir::Name);
    for (const QString &node : nodes) {
        const QString path = QStringLiteral("/dev/") + node;
        const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        if (::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            const __u32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
            if (caps & V4L2_CAP_VIDEO_CAPTURE) {
                CaptureDevice d;
                d.description = QString::fromUtf8(reinterpret_cast<const char *>(cap.card));
                d.device = path;
                list.append(d);
            }
        }
        ::close(fd);
    }
    return list;
}

bool CaptureDeviceList::displayReachable()
{
    const QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty())
        return false;
    Display *dpy = XOpenDisplay(name.constData());
    if (!dpy)
        return false;
    XCloseDisplay(dpy);
    return true;
}

QList<CaptureDevice> CaptureDeviceList::devices()
{
    {
        QMutexLocker lock(&s_mutex);
        if (s_hasOverride)
            return s_override;
    }
    QList<CaptureDevice> list = videoNodes();
    if (ScreenSourceRegistration::isRegistered() && displayReachable()) {
        CaptureDevice screen;
        screen.description = QStringLiteral("screen-capture-recorder");
        screen.device = QString::fromLocal8Bit(qgetenv("DISPLAY"));
        screen.isScreen = true;
        list.append(screen);
    }
    return list;
}
