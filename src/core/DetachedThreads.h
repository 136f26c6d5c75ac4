#pragma once

class QThread;

// Threads left to end on their own (a download whose window went, a thread that frees itself,
// a transfer on a thread of its own): counted until they finish, so that the program's end can
// ask them to end, wait for them, and no thread runs on while the process takes itself apart.
class DetachedThreads
{
public:
    DetachedThreads() = delete;

    // Counts t until its finished signal (at once when it never started or already ended).
    static void adopt(QThread *t);
    // Waits up to msecs for every adopted thread to finish; false when some still run.
    static bool waitAll(int msecs);
    static int running();

    // Work on a thread of its own that is no QThread: began() before the thread starts,
    // ended() as its last step.
    static void began();
    static void ended();

    // At the program's end: the counted work is asked to end (it looks, as a transfer does at
    // its progress); false lets it run again.
    static void setEnding(bool ending);
    static bool ending();
};
