#pragma once

// Tells of a process end that did not come through the program's own quit: exit() called by a
// library (from any thread) or a return from main before the orderly end was marked. The
// callback runs once, at exit, with the exit status; a fatal signal is the crash handler's job.
class ExitWatch
{
public:
    using Callback = void (*)(int exitStatus);

    ExitWatch() = delete;

    static void install(Callback callback);
    // The quit sequence has run: the coming end is the program's own.
    static void markOrderlyEnd();
    static bool isOrderlyEnd();
};
