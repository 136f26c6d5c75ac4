#pragma once

// FFmpeg's messages in the daily log instead of the process's error output: its information,
// warnings and errors as "ffmpeg <component>: <text>" (at most kLinesPerMinute lines a minute,
// the rest counted), its verbose and debug messages nowhere. Whoever uses FFmpeg installs it
// before its first call.
class FfmpegLog
{
public:
    FfmpegLog() = delete;

    static constexpr int kLinesPerMinute = 60;

    // Sends FFmpeg's messages here from now on (once for the process; any thread).
    static void install();
};
