#include "XWindowTree.h"

#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

XWindowTree::XWindowTree() = default;

XWindowTree::~XWindowTree() = default;

QRect XWindowTree::geometry(const QWidget *w) const
{
    if (!m_display || !w->internalWinId())
        return QRect();
    XSync(m_display, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(m_display, w->internalWinId(), &a))
        return QRect();
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(m_display, w->internalWinId(), DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
        return QRect();
    return QRect(x, y, a.width, a.height);
}

bool XWindowTree::isViewable(const QWidget *w) const
{
    if (!m_display || !w->internalWinId())
        return false;
    XSync(m_display, False);
    XWindowAttributes a;
    return XGetWindowAttributes(m_display, w->internalWinId(), &a) && a.map_state == IsViewable;
}

unsigned long XWindowTree::topLevelOf(unsigned long window) const
{
    const Window root = DefaultRootWindow(m_display);
    Window current = window;
    for (;;) {
        Window rootReturn = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, current, &rootReturn, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
}

int XWindowTree::stackingIndex(const QWidget *w) const
{
    if (!m_display || !w->internalWinId())
        return -1;
    XSync(m_display, False);
    const Window top = topLevelOf(w->internalWinId());
    Window rootReturn = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!top || !XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children, &count))
        return -1;
    int index = -1;
    // Bottom first.
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == top)
            index = int(i);
    }
    if (children)
        XFree(children);
    return index;
}

bool XWindowTree::hasWindowManager() const
{
    if (!m_display)
        return false;
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data);
    const bool found = status == Success && items == 1;
    if (data)
        XFree(data);
    return found;
}

QImage x11grab(const QRect &area, const QString &name)
{
    const QString dir = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
    QFile::remove(file);
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-draw_mouse"), QStringLiteral("0"),
         QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
         QStringLiteral("-i"),
         QStringLiteral("%1+%2,%3").arg(QString::fromLocal8Bit(qgetenv("DISPLAY"))).arg(area.x()).arg(area.y()),
         QStringLiteral("-frames:v"), QStringLiteral("1"), file});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        qWarning("x11grab failed: %s", ffmpeg.readAllStandardError().constData());
        return QImage();
    }
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QImage x11grabPainted(const std::function<QRect()> &area, const QString &name, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const QRect place = area();
        if (!place.isEmpty()) {
            const QImage shot = x11grab(place, name);
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    if (shot.pixel(x, y) != shot.pixel(0, 0))
                        return shot;
                }
            }
        }
        QTest::qWait(200);
    } while (clock.elapsed() < timeoutMs);
    return QImage();
}
