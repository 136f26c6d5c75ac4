#include "LogBudget.h"

#include "Logger.h"

#include <QMutexLocker>

#include <chrono>

namespace {
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

LogBudget::LogBudget(const QString &leftOutText, int linesPerMinute, std::function<qint64()> clockMs)
    : m_leftOutText(leftOutText)
    , m_linesPerMinute(linesPerMinute)
    , m_clockMs(clockMs ? std::move(clockMs) : std::function<qint64()>(&steadyMs))
{}

void LogBudget::add(const QString &line)
{
    QString leftOut;
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = m_clockMs();
        if (!m_counting || now - m_minuteStart >= 60000) {
            if (m_leftOut > 0)
                leftOut = m_leftOutText.arg(m_leftOut);
            m_counting = true;
            m_minuteStart = now;
            m_minuteLines = 0;
            m_leftOut = 0;
        }
        if (m_minuteLines >= m_linesPerMinute) {
            ++m_leftOut;
            return;
        }
        ++m_minuteLines;
    }
    if (!leftOut.isEmpty())
        Logger::s_addToFileOnly(leftOut);
    Logger::s_addToFileOnly(line);
}
