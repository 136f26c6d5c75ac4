#include "FfmpegLog.h"

#include "LogBudget.h"

#include <QByteArray>
#include <QString>

#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

LogBudget &budget()
{
    static LogBudget lines(QStringLiteral("ffmpeg: %1 more lines in the minute before were not logged"),
                           FfmpegLog::kLinesPerMinute);
    return lines;
}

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
        budget().add(QStringLiteral("ffmpeg %1: %2").arg(QString::fromUtf8(t_component), QString::fromUtf8(line)));
}

} // namespace

void FfmpegLog::install()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&onFfmpegMessage); });
}
