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
                d.inputFormat = QStringLiteral("video4linux2");
                list.append(d);
            }
        }
        ::close(fd);
    }
    return list;
}

bool CaptureDeviceList::testSource(CaptureDevice *device)
{
    const QString value = QString::fromLocal8Bit(qgetenv("BRASKO_TEST_CAMERA"));
    const int colon = value.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon == value.size() - 1)
        return false;
    CaptureDevice d;
    d.inputFormat = value.left(colon);
    d.device = value.mid(colon + 1);
    d.description = QString::fromLocal8Bit(qgetenv("BRASKO_TEST_CAMERA_NAME"));
    if (d.description.isEmpty())
        d.description = QStringLiteral("Brasko test camera");
    const QStringList pairs =
        QString::fromLocal8Bit(qgetenv("BRASKO_TEST_CAMERA_OPTIONS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return false;
        d.options.append(qMakePair(pair.left(eq), pair.mid(eq + 1)));
    }
    *device = d;
    return true;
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
        screen.inputFormat = QStringLiteral("x11grab");
        list.append(screen);
    }
    CaptureDevice test;
    if (testSource(&test))
        list.append(test);
    return list;
}
