#include "CaptureLog.h"

#include "Logger.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {
QMutex g_budgetMutex;
qint64 g_minuteStart = 0;
int g_minuteLines = 0;
int g_leftOut = 0;

// FFmpeg hands a line over in pieces: each thread's piece so far.
thread_local QByteArray t_pending;
thread_local QByteArray t_component;

void onFfmpegMessage(void *context, int level, const char *format, va_list args)
{
    if (level > AV_LOG_INFO)
        return;
    if (t_pending.isEmpty()) {
        const AVClass *cls = context ? *static_cast<AVClass *const *>(context) : nullptr;
        t_component = cls && cls->item_name ? QByteArray(cls->item_name(context)) : QByteArray("?");
    }
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    t_pending += text;
    if (!t_pending.endsWith('\n'))
        return;
    const QByteArray line = t_pending.trimmed();
    t_pending.clear();
    if (!line.isEmpty())
        CaptureLog::add(QStringLiteral("ffmpeg %1: %2").arg(QString::fromUtf8(t_component), QString::fromUtf8(line)));
}
} // namespace

void CaptureLog::installForFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&onFfmpegMessage); });
}

void CaptureLog::add(const QString &line)
{
    QString leftOut;
    {
        QMutexLocker lock(&g_budgetMutex);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - g_minuteStart >= 60000) {
            if (g_leftOut > 0)
                leftOut =
                    QStringLiteral("recording: %1 more lines in the minute before were not logged").arg(g_leftOut);
            g_minuteStart = now;
            g_minuteLines = 0;
            g_leftOut = 0;
        }
        if (g_minuteLines >= kLinesPerMinute) {
            ++g_leftOut;
            return;
        }
        ++g_minuteLines;
    }
    if (!leftOut.isEmpty())
        Logger::s_addToFileOnly(leftOut);
    Logger::s_addToFileOnly(line);
}
