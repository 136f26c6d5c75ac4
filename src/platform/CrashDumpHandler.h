#pragma once

#include <QString>

// Writes a crash dump when the process receives a fatal signal (SEGV, BUS, ILL,
// FPE, ABRT): "<dump folder>/Brasko_yyyyMMdd_hhmmss.dmp" (local time of the crash)
// holding the signal, the fault address and a backtrace, then lets the signal end
// the process as it would have without the handler. Everything the handler needs
// (folder, buffers, the unwinder) is prepared by install(); the handler itself only
// uses async-signal-safe calls and runs on an alternate stack, so a stack overflow
// of the thread that installed it is reported too.
class CrashDumpHandler
{
public:
    // Called inside the signal handler with the signal number, its siginfo_t and
    // ucontext_t; the return value is ignored (the process ends either way).
    using Filter = long (*)(int signalNumber, void *signalInfo, void *context);

    // Creates the dump folder and installs the handler, which calls filter.
    // Returns false when the folder cannot be made (no dump will be written then).
    static bool install(const QString &dumpDir, Filter filter);
    // Writes the dump file for a signal; async-signal-safe. Returns whether a file was written.
    static bool writeDump(int signalNumber, const void *signalInfo, const void *context);
    // The folder of the daily log ("<folder>/yyyyMMdd.log"), prepared for writeLogLine.
    static void setLogDir(const QString &logDir);
    // Appends "<yyyy-MM-dd hh:mm:ss> Program ended by signal <n> (<name>)" to the day's log;
    // async-signal-safe. Returns whether the line was written.
    static bool writeLogLine(int signalNumber);
    // Re-reads the offset of local time from UTC (daylight saving changes); install()
    // arranges a periodic refresh when an application object exists.
    static void refreshLocalTimeOffset();
};
