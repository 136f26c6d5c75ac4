#include "CaptureLog.h"

#include "LogBudget.h"

void CaptureLog::add(const QString &line)
{
    static LogBudget budget(QStringLiteral("recording: %1 more lines in the minute before were not logged"),
                            kLinesPerMinute);
    budget.add(line);
}
