#include "ScreenGrabInput.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_mutex;
QString s_format;
QString s_url;
} // namespace

QString ScreenGrabInput::formatName()
{
    QMutexLocker locker(&s_mutex);
    return s_format.isEmpty() ? QStringLiteral("x11grab") : s_format;
}

QString ScreenGrabInput::url(const QPoint &origin)
{
    {
        QMutexLocker locker(&s_mutex);
        if (!s_format.isEmpty())
            return s_url;
    }
    QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    if (display.isEmpty())
        display = QStringLiteral(":0");
    return QStringLiteral("%1+%2,%3").arg(display).arg(origin.x()).arg(origin.y());
}

void ScreenGrabInput::setOverride(const QString &formatName, const QString &url)
{
    QMutexLocker locker(&s_mutex);
    s_format = formatName;
    s_url = url;
}
