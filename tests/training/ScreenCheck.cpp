#include "ScreenCheck.h"

#include "TestSupport.h"

#include <QAbstractButton>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace ScreenCheck {

namespace {

// The window manager's client list from bottom to top; empty when no manager announces one.
QList<WId> managedStacking(Display *display)
{
    QList<WId> out;
    const Atom list = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", True);
    if (list == None)
        return out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data && type == XA_WINDOW && format == 32) {
        const auto *ids = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            out.append(WId(ids[i]));
    }
    if (data)
        XFree(data);
    return out;
}

} // namespace

QList<WId> stackingOrder()
{
    Display *display = QX11Info::display();
    QList<WId> out;
    if (!display)
        return out;
    XSync(display, False);
    out = managedStacking(display);
    if (!out.isEmpty())
        return out;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            out.append(WId(children[i]));
        if (children)
            XFree(children);
    }
    return out;
}

bool isAbove(QWidget *upper, QWidget *lower, QString *why)
{
    const QList<WId> order = stackingOrder();
    const int u = order.indexOf(upper->winId());
    const int l = order.indexOf(lower->winId());
    if (why)
        *why = QStringLiteral("%1 at %2, %3 at %4 of %5 windows")
                   .arg(upper->objectName())
                   .arg(u)
                   .arg(lower->objectName())
                   .arg(l)
                   .arg(order.size());
    return u >= 0 && l >= 0 && u > l;
}

QImage grabArea(const QRect &area, const QString &name)
{
    const QString dir = QDir(binDir()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
    QFile::remove(file);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("x11grab"),
                  QStringLiteral("-draw_mouse"), QStringLiteral("0"),
                  QStringLiteral("-video_size"), QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
                  QStringLiteral("-i"),
                  QStringLiteral("%1+%2,%3").arg(QString::fromLocal8Bit(qgetenv("DISPLAY"))).arg(area.x()).arg(area.y()),
                  QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), file});
    if (!ffmpeg.waitForFinished(20000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        qWarning("x11grab failed: %s", ffmpeg.readAll().constData());
        return QImage();
    }
    return QImage(file);
}

QRect textInk(QAbstractButton *button)
{
    const QImage withText = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString text = button->text();
    button->setText(QString());
    const QImage withoutText = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    button->setText(text);
    QRect ink;
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x)
            if (withText.pixel(x, y) != withoutText.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

double colourShare(const QImage &image, const QRect &rect, const QColor &colour, int tolerance)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    int near = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            near += qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                    qAbs(c.blue() - colour.blue()) <= tolerance;
        }
    }
    return double(near) / (r.width() * r.height());
}

} // namespace ScreenCheck
