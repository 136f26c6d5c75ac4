#pragma once

#include <QMutex>
#include <QString>

#include <functional>

// Lines of a source that can tell much (a library, an engine) in the daily log within a rate:
// at most linesPerMinute lines a minute, the rest counted and the count logged before the next
// minute's first line, as leftOutText with "%1" the count. Safe from any thread.
class LogBudget
{
public:
    // clockMs: a monotonic time in milliseconds; the steady clock when empty.
    LogBudget(const QString &leftOutText, int linesPerMinute, std::function<qint64()> clockMs = {});

    void add(const QString &line);

private:
    const QString m_leftOutText;
    const int m_linesPerMinute;
    const std::function<qint64()> m_clockMs;
    QMutex m_mutex;
    bool m_counting = false;
    qint64 m_minuteStart = 0;
    int m_minuteLines = 0;
    int m_leftOut = 0;
};
