#pragma once

#include <QString>

// What the recording engine and FFmpeg tell of a take's work, in the daily log instead of the
// process's error output, within a rate: at most kLinesPerMinute lines a minute, the rest
// counted and the count logged with the next minute's first line. The engine's own lines
// come through add(); FFmpeg's (its encoders' statistics among them) through a log callback
// that the first engine installs for the process: its information, warnings and errors as
// "ffmpeg <component>: <text>", its verbose and debug messages nowhere.
class CaptureLog
{
public:
    CaptureLog() = delete;

    static constexpr int kLinesPerMinute = 60;

    // Sends FFmpeg's messages here from now on (once for the process; any thread).
    static void installForFfmpeg();
    static void add(const QString &line);
};
