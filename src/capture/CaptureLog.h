#pragma once

#include <QString>

// What the recording engine tells of a take's work, in the daily log instead of the process's
// error output, within a rate: at most kLinesPerMinute lines a minute, the rest counted and the
// count logged with the next minute's first line. FFmpeg's own messages (its encoders'
// statistics among them) go through FfmpegLog, which the engine installs.
class CaptureLog
{
public:
    CaptureLog() = delete;

    static constexpr int kLinesPerMinute = 60;

    static void add(const QString &line);
};
