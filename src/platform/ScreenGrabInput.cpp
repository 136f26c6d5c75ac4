#include "ScreenGrabInput.h"

#include <QMutex>
#include <QMutexLocker>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

bool ScreenGrabInput::runAheadOfOtherWork()
{
    // Threads and processes started from it do not inherit the real-time scheduling.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    if (sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0)
        return true;
    const pid_t thread = pid_t(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, id_t(thread), -10) == 0;
}
