#include "VlcLog.h"

#include "LogBudget.h"
#include "Logger.h"

#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vlc/vlc.h>

namespace {

// libVLC's lines about a video output that a refused format could not make: (module, text).
struct RefusalLine
{
    const char *module;
    const char *text;
};
const RefusalLine kRefusalLines[] = {
    {"vmem", "video format setup failure (no pictures)"},
    {"main", "video output creation failed"},
    {"main", "failed to create video output"},
};
constexpr int kRefusalLineCount = int(sizeof(kRefusalLines) / sizeof(kRefusalLines[0]));
// Lines of each kind still owed to refusals.
std::atomic<int> g_owed[kRefusalLineCount];

bool takeOwed(std::atomic<int> &owed)
{
    int n = owed.load();
    while (n > 0) {
        if (owed.compare_exchange_weak(n, n - 1))
            return true;
    }
    return false;
}

// The daily log's share of libVLC's errors.
void logError(const QString &line)
{
    static LogBudget budget(QStringLiteral("libvlc: %1 more errors in the minute before were not logged"),
                            VlcLog::kLinesPerMinute);
    budget.add(line);
}

// An address keeps no query or fragment in the log.
QString withoutQueries(const QString &text)
{
    static const QRegularExpression query(QStringLiteral("([a-zA-Z][a-zA-Z0-9+.-]*://[^\\s'\"?#]*)[?#][^\\s'\"]*"));
    QString out = text;
    return out.replace(query, QStringLiteral("\\1"));
}

void onMessage(void *, int level, const libvlc_log_t *context, const char *format, va_list args)
{
    if (level != LIBVLC_ERROR)
        return;
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    const char *module = nullptr;
    const char *file = nullptr;
    unsigned line = 0;
    libvlc_log_get_context(context, &module, &file, &line);
    if (!module)
        module = "?";
    for (int i = 0; i < kRefusalLineCount; ++i) {
        if (std::strcmp(module, kRefusalLines[i].module) == 0 && std::strcmp(text, kRefusalLines[i].text) == 0 &&
            takeOwed(g_owed[i]))
            return;
    }
    logError(QStringLiteral("libvlc %1: %2").arg(QString::fromUtf8(module), withoutQueries(QString::fromUtf8(text))));
}

} // namespace

void VlcLog::attach(libvlc_instance_t *core)
{
    if (core)
        libvlc_log_set(core, &onMessage, nullptr);
}

void VlcLog::refusedHardwarePictures(const char *chroma)
{
    for (std::atomic<int> &owed : g_owed)
        ++owed;
    Logger::s_addOnce(QStringLiteral("libvlc: the decoder's %1 pictures stay in the graphics card; software pictures "
                                     "asked for instead")
                          .arg(QString::fromLatin1(chroma, 4)));
}
